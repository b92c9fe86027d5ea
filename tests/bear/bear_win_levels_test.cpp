// Levels won by the bear on the shipped game scene and wave table: the run starts through the start
// screen, the waves climb, the character hands the bear its batteries, and the level ends once,
// with the win three seconds after the splash, however many of the waves' bots the splash throws.

#include <gtest/gtest.h>

#include <string>

#include "bear/battery.h"
#include "bear/bear_finisher.h"
#include "bear/bear_health_controller.h"
#include "bear/inventory.h"
#include "enemies/enemy_spawner.h"
#include "engine/core/analytics_service.h"
#include "engine/core/asset_registry.h"
#include "engine_fixture.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "platform/effects.h"
#include "platform/prefs.h"
#include "tutorial/tutorial_manager.h"
#include "ui/lose_dialog.h"
#include "ui/win_dialog.h"

namespace {

using BotSystem::BearHealthController;

class BearWinLevelsTest : public EngineFixture {
protected:
    BearWinLevelsTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }

    int LevelFinishes(const MemoryAnalyticsSink& sink, size_t from) {
        int count = 0;
        for (size_t i = from; i < sink.events.size(); ++i)
            count += sink.events[i].name == "level_finish" ? 1 : 0;
        return count;
    }

    /// `count` batteries of the shipped kind caught into the character's stack.
    void StackBatteries(GameObject& level, int count) {
        std::string error;
        GameObject* source = AssetRegistry::LoadTemplate("Battery", error);
        ASSERT_NE(source, nullptr) << error;
        for (int i = 0; i < count; ++i) {
            auto* battery = Instantiate(*source, &level.GetTransform())->GetComponent<Battery>();
            battery->IsActive = true;
            battery->GetTransform().SetPosition(level.GetTransform().TransformPoint({-4, 0.3f, -4.0f + i}));
            battery->ResetBattery(&level.GetTransform());
            Characters::Player::Inventory::PickBattery.Invoke(battery->GetGameObject());
        }
    }
};

TEST_F(BearWinLevelsTest, ALevelWonByTheBearEndsOnceThreeSecondsAfterTheSplash) {
    MemoryAnalyticsSink& sink = AnalyticsService::UseMemorySink();
    for (int levelId : {1, 4, 10}) {
        SCOPED_TRACE("level " + std::to_string(levelId));
        size_t firstEvent = sink.events.size();
        Prefs::SetInt(Constants::Prefs::LEVEL_ID, levelId);
        LoadScene("Game");
        RunFrames(2);
        ASSERT_EQ(GameManager::INSTANCE->Level_id(), levelId);
        GameObject* level = GameManager::INSTANCE->SpawnedLevel();
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(BearHealthController::INSTANCE);
        BearHealthController& bear = *BearHealthController::INSTANCE;
        auto* spawner = Managers::EnemySpawner::INSTANCE.Get();
        ASSERT_NE(spawner, nullptr);

        StartDialog::INSTANCE->StartGame();
        // The first level opens with its tutorial; its end brings the waves as on every level.
        if (Managers::TutorialManager* tutorial = Managers::TutorialManager::INSTANCE.Get())
            tutorial->FinishTutorial();
        // The first wave is out and climbing when the deliveries begin.
        ASSERT_TRUE(RunUntil([&] { return spawner->GetAliveEnemies() >= 1; }, 10));
        int needed = bear.NeededBatteries();
        ASSERT_GE(needed, 1);
        StackBatteries(*level, needed);
        RunSeconds(1.05);
        Transform& hero = GameObject::FindWithTag(Constants::Tags::PLAYER)->GetTransform();
        Vector3 nextToBear = bear.GetTransform().Position() + Vector3{-1.3f, 0, -1.3f};
        hero.SetPosition({nextToBear.x, hero.Position().y, nextToBear.z});
        ASSERT_TRUE(RunUntil([&] { return bear.IsBearActive(); }, needed * 1.0 + 1))
            << "one battery a second";

        ParticleEffect* splash =
            bear.GetTransform().Find("Splash")->GetGameObject().GetComponent<ParticleEffect>();
        ASSERT_TRUE(RunUntil([&] { return splash->IsPlaying(); }, 6)) << "woken, jumped and landed";
        double splashed = Time::GameTime();
        int aliveAtSplash = spawner->GetAliveEnemies();
        RunFrames(1);
        EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished()) << "the splash itself ends nothing";
        ASSERT_TRUE(RunUntil([&] { return WinDialog::INSTANCE->IsGameFinished(); }, 4));
        EXPECT_NEAR(Time::GameTime() - splashed, 3.0, 0.05)
            << aliveAtSplash << " bots alive before the splash";
        EXPECT_FALSE(LoseDialog::INSTANCE->IsGameLosted());
        RunSeconds(3);
        EXPECT_EQ(spawner->GetAliveEnemies(), 0) << "no wave after the bear";
        EXPECT_EQ(LevelFinishes(sink, firstEvent), 1);
    }
}

}  // namespace
