// Every placed bot is counted once on its road and once by its wave, whichever way it leaves: over
// the top and then killed or thrown, knocked or thrown off the wall, or fallen out of the level
// alive; a bot that cannot be placed still counts; and once the bear is up no death brings a wave
// or a win.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bear/bear_health_controller.h"
#include "enemies_fixture.h"
#include "engine/core/log_capture.h"
#include "flow/constants.h"
#include "ui/win_dialog.h"

namespace {

class BotAccountingTest : public EnemiesTest {
protected:
    /// Moves a bot into the reset zone below the walls, as a fall off the level would.
    void DropIntoResetZone(Bot& bot) {
        bot.GetTransform().SetPosition({bot.GetTransform().Position().x, -80, 0});
        RunFrames(3);
    }
    bool Won() { return WinDialog::INSTANCE && WinDialog::INSTANCE->IsGameFinished(); }
};

struct RoadLeaving {
    const char* how;
    bool overTheTopFirst;
    std::function<void(BotSystem::BotInteractionController&)> leave;
};

TEST_F(BotAccountingTest, ABotLeavesItsRoadOnceWhicheverWayItGoes) {
    const Vector3 away{0, 1, 1};
    std::vector<RoadLeaving> cases = {
        {"over the top, then killed on the platform", true, [](Bot& bot) { bot.Death(true); }},
        {"over the top, then thrown", true, [&](Bot& bot) { bot.SetSplash(away, 300, false); }},
        {"killed during its climb-over jump", true, [](Bot& bot) { bot.HealthSystem()->SetDamage(100); }},
        {"knocked off the wall", false, [](Bot& bot) { bot.Death(false); }},
        {"thrown off the wall", false, [&](Bot& bot) { bot.SetSplash(away, 300, false); }},
        {"fallen into the reset zone alive", false, [this](Bot& bot) { DropIntoResetZone(bot); }},
    };
    for (const RoadLeaving& c : cases) {
        SCOPED_TRACE(c.how);
        LoadWalls();
        Road* road = RoadById(1);
        Bot* first = PlaceBot(1, 1);
        ASSERT_NE(first, nullptr);
        if (c.overTheTopFirst) {
            ASSERT_TRUE(RunUntil([&] { return first->IsClimbed(); }, 20));
            EXPECT_EQ(road->EnemiesOnRoad(), 0);
        }
        // A second bot climbs the same road while the first one leaves it.
        Bot* second = PlaceBot(1, 1);
        ASSERT_NE(second, nullptr);
        c.leave(*first);
        RunSeconds(1.5);
        EXPECT_EQ(road->EnemiesOnRoad(), 1) << "the second bot still climbs";
        EXPECT_TRUE(road->IsBusy()) << "and the road stays highlighted";
        second->Death(false);
        EXPECT_EQ(road->EnemiesOnRoad(), 0);
        EXPECT_FALSE(road->IsBusy());
    }
}

TEST_F(BotAccountingTest, ABotKilledInItsClimbOverJumpLeavesNoSolidCapsuleInTheAir) {
    LoadWalls();
    Bot* bot = PlaceBot(1, 1);
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(RunUntil([&] { return bot->IsClimbed(); }, 20));
    RunSeconds(0.2);
    bot->HealthSystem()->SetDamage(100);
    ASSERT_TRUE(bot->IsDead());
    Vector3 where = bot->GetTransform().Position();
    // Past the end of the jump, when the pending follow-up of the climb-over has run. The root
    // stays where the death stopped the jump; its capsule must not block anything there.
    RunSeconds(1.5);
    ASSERT_TRUE(bot->IsActive);
    EXPECT_LT(Math::Distance(bot->GetTransform().Position(), where), 0.01f);
    EXPECT_TRUE(bot->GetComponent<CapsuleCollider>()->IsTrigger());
    std::vector<Collider*> solid;
    Physics::OverlapSphere(where + Vector3{0, 0.9f, 0}, 0.3f, solid, LayerMask::Layer(Constants::Layers::BOT),
                           QueryTriggers::Ignore);
    for (Collider* collider : solid)
        EXPECT_NE(&collider->GetGameObject(), &bot->GetGameObject()) << "a solid capsule stands in the air";
}

struct WaveAfterBear {
    const char* table;
    const char* what;
};

TEST_F(BotAccountingTest, OnceTheBearIsUpADeathBringsNoWaveAndNoWin) {
    for (const WaveAfterBear& c : {WaveAfterBear{"1 0 1 1 0\r1 0 1 1 0", "a wave is left"},
                                   WaveAfterBear{"1 0 1 1 0", "the last wave"}}) {
        SCOPED_TRACE(c.what);
        LoadWalls(c.table);
        auto* bear = NewObject("Bear")->AddComponent<BotSystem::BearHealthController>();
        RunFrames(1);
        GameManager::INSTANCE->StartGame();
        spawner().SpawnWave();
        RunSeconds(0.1);
        ASSERT_EQ(spawner().GetAliveEnemies(), 1);
        bear->ActivateBear(true);
        ActiveBots()[0]->Death(false);
        RunSeconds(2);
        EXPECT_EQ(spawner().CountOfSpawnedWaves(), 1);
        EXPECT_EQ(spawner().GetAliveEnemies(), 0) << "no bot came after the bear woke";
        EXPECT_FALSE(Won()) << "the bear's finisher ends the level, not the spawner";
    }
}

struct WaveThatMustEnd {
    const char* what;
    const char* table;
    int reports;
    std::function<void()> prepare;
    std::function<void(BotSystem::BotInteractionController&)> finish;
};

TEST_F(BotAccountingTest, AWaveEndsEvenWhenABotIsNotPlacedOrFallsOutAlive) {
    std::vector<WaveThatMustEnd> cases = {
        {"two bots on a road without a spawn point", "1 0 1 2 0 1 2 0 1 1 0", 1,
         [this] {
             Road* road = RoadById(2);
             const FieldInfo* field = road->GetType().FindField("_spawnPoint");
             ASSERT_NE(field, nullptr);
             *static_cast<Ref<Transform>*>(field->access(road)) = nullptr;
         },
         [](Bot& bot) { bot.Death(false); }},
        {"a live bot fallen into the reset zone", "1 0 1 1 0", 0, [] {},
         [this](Bot& bot) { DropIntoResetZone(bot); }},
    };
    for (const WaveThatMustEnd& c : cases) {
        SCOPED_TRACE(c.what);
        LoadWalls(c.table);
        c.prepare();
        LogCapture::Clear();
        GameManager::INSTANCE->StartGame();
        spawner().SpawnWave();
        RunSeconds(0.1);
        ASSERT_EQ(ActiveBots().size(), 1u);
        EXPECT_FALSE(Won());
        c.finish(*ActiveBots()[0]);
        RunFrames(2);
        EXPECT_TRUE(Won()) << "every bot of the only wave is accounted for";
        EXPECT_EQ(spawner().GetAliveEnemies(), 0);
        EXPECT_EQ(LogCapture::Count("has no _spawnPoint"), c.reports) << "an unplaced bot is reported once";
    }
}

}  // namespace
