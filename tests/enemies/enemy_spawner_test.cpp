// The enemy spawner: its pool, the timing of a wave from the table, random kinds and roads for
// unknown ids, the next wave after the last death, the win after the last wave, and the fog.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "enemies_fixture.h"
#include "ui/win_dialog.h"

namespace {

// Plays waves and single bots against simulated time and checks when each bot appears, on which
// road, and what its death or arrival does to the next wave, the win and the fog. A test loads the
// walls together with its own wave table, starts a wave or places bots by hand, lets frames or
// seconds pass and then reads the spawner, roads and dialogs back. The table has to be in place
// before the wave starts, and the waits within a test add up, so changing one wait moves every
// later check.
class SpawnerTest : public EnemiesTest {
protected:
    // The list is built before the first death, so whatever a death sets off cannot disturb the
    // loop. It covers only bots in play at that moment; those of the wave still to come are not
    // touched.
    void KillAll() {
        for (Bot* bot : ActiveBots()) {
            if (!bot->IsDead())
                bot->Death(false);
        }
    }
};

TEST_F(SpawnerTest, ThePoolHoldsTenOfEachKindAndReusesThemWithoutDestroyingAny) {
    LoadWalls();
    // Held by reference, so that the later size checks see the pool grow from 20 to 21.
    const auto& pool = spawner().EnemyPool();
    ASSERT_EQ(pool.size(), 20u);
    int kind1 = 0;
    for (const Ref<Bot>& bot : pool) {
        ASSERT_TRUE(bot);
        EXPECT_FALSE(bot->GetGameObject().ActiveSelf());
        EXPECT_FALSE(bot->IsActive);
        EXPECT_EQ(bot->GetTransform().Parent(), &spawner().GetTransform());
        // The comparison adds 1 or 0, so a total of 10 out of 20 leaves 10 for the other kind.
        kind1 += bot->GetId() == 1;
    }
    EXPECT_EQ(kind1, 10);

    Bot* first = PlaceBot(1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, pool[0].Get()) << "the first free copy of the kind";
    first->ResetBot();
    EXPECT_EQ(PlaceBot(1, 2), first) << "a copy back in the pool is taken again";

    // Eleven of one kind at once: the eleventh is made on demand and stays in the pool.
    for (int i = 0; i < 10; ++i)
        PlaceBot(1, 1 + i % 3);
    // One bot is still out on road 2 and the loop added ten more on roads 1, 2 and 3 in turn,
    // which makes 11 of a kind the pool began with 10 of.
    EXPECT_EQ(ActiveBots().size(), 11u);
    ASSERT_EQ(pool.size(), 21u);
    Ref<Bot> extra = pool.back();
    EXPECT_EQ(extra->GetId(), 1);
    for (Bot* bot : ActiveBots())
        bot->ResetBot();
    // Gives a destruction put off to the end of a frame time to happen, so that the check on the
    // extra copy would notice it.
    RunFrames(2);
    EXPECT_TRUE(extra) << "pool copies are never destroyed";
    EXPECT_EQ(pool.size(), 21u);
}

// A pause follows the bot it is written with, so the bots are due at 2, 2 + 3 = 5 and 5 + 1 = 6 s.
// The checks fall at 1.9 and 2.1, 4.9 and 5.1, 5.9 and 6.2 s, on both sides of each start.
TEST_F(SpawnerTest, AWaveWaitsItsDelayAndPlacesEachBotAfterThePausesBeforeIt) {
    // Level 1: wave delay 2 s; kind 1 on road 1, 3 s, kind 2 on road 3, 1 s, kind 1 on road 2.
    LoadWalls("1 2 1 1 3 2 3 1 1 2 0\r2 0 1 1 0");
    std::vector<Bot*> placed;
    // ActiveBots runs in pool order, not in order of arrival, so a newcomer is found by ruling out
    // the bots already seen. Each call marks one bot at most and gives null when there is no new
    // one.
    auto newest = [&]() -> Bot* {
        for (Bot* bot : ActiveBots()) {
            if (std::find(placed.begin(), placed.end(), bot) == placed.end()) {
                placed.push_back(bot);
                return bot;
            }
        }
        return nullptr;
    };
    spawner().SpawnWave();
    // This counts the bots still to be placed, not those alive: 3 before the delay is over, and 0
    // at the end while three are alive.
    EXPECT_EQ(spawner().CurrentWaveEnemiesCount(), 3);
    RunSeconds(1.9);
    EXPECT_TRUE(ActiveBots().empty());
    RunSeconds(0.2);
    Bot* first = newest();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetClimbingRoad(), RoadById(1));
    EXPECT_EQ(first->GetId(), 1);
    RunSeconds(2.8);
    EXPECT_EQ(newest(), nullptr);
    RunSeconds(0.2);
    Bot* second = newest();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetId(), 2);
    EXPECT_EQ(second->GetClimbingRoad(), RoadById(3));
    RunSeconds(0.8);
    EXPECT_EQ(newest(), nullptr);
    RunSeconds(0.3);
    Bot* third = newest();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetId(), 1);
    EXPECT_EQ(third->GetClimbingRoad(), RoadById(2));
    EXPECT_EQ(spawner().CurrentWaveEnemiesCount(), 0);
    EXPECT_EQ(spawner().GetAliveEnemies(), 3);
}

// The row holds eight bots of kind 7 on road 9, ids that neither the pool nor the level has.
// Finding both kinds and several roads among them shows that the pick is made for each bot and not
// once for the wave.
TEST_F(SpawnerTest, IdsThatNameNothingPickARandomKindAndRoadPerBot) {
    LoadWalls("1 0 7 9 0 7 9 0 7 9 0 7 9 0 7 9 0 7 9 0 7 9 0 7 9 0");
    spawner().SpawnWave();
    RunFrames(3);
    std::vector<Bot*> bots = ActiveBots();
    ASSERT_EQ(bots.size(), 8u) << "every bot is placed";
    std::set<int> kinds, roads;
    for (Bot* bot : bots) {
        kinds.insert(bot->GetId());
        ASSERT_NE(bot->GetClimbingRoad(), nullptr);
        roads.insert(bot->GetClimbingRoad()->GetId());
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2}));
    EXPECT_GE(roads.size(), 2u);
    for (int road : roads)
        EXPECT_TRUE(road >= 1 && road <= 3);
}

// The first two rows are level 1's waves and the third belongs to level 2. Winning after the
// second row shows that the level's own last wave counts, not the end of the table.
TEST_F(SpawnerTest, TheLastDeathOfAWaveRequestsTheNextAndTheLastWaveWinsOnce) {
    LoadWalls("1 0 1 1 1 1 2 0\r1 1 2 3 0\r2 0 1 1 0");
    GameManager::INSTANCE->StartGame();
    spawner().SpawnWave();
    RunSeconds(0.1);
    ASSERT_EQ(ActiveBots().size(), 1u);
    // A death while a bot of the wave is still to come requests nothing, even with none alive.
    ActiveBots()[0]->Death(false);
    EXPECT_EQ(spawner().GetAliveEnemies(), 0);
    // This reaches 1.6 s. Had the death at 0.1 s requested wave 2, its 1 s delay would have ended
    // at 1.1 s and the count of spawned waves would be 2 by now.
    RunSeconds(1.5);
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 1);
    ASSERT_EQ(spawner().GetAliveEnemies(), 1);
    // The last death of wave 1 requests wave 2; its delay is 1 s.
    KillAll();
    // The request sets the new wave's bot count at once, while the number of spawned waves moves
    // only after the delay: still 1 after 0.9 s, 2 after 1.2 s.
    EXPECT_EQ(spawner().CurrentWaveEnemiesCount(), 1);
    RunSeconds(0.9);
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 1);
    RunSeconds(0.3);
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 2);
    EXPECT_EQ(spawner().GetAliveEnemies(), 1);
    EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished());
    KillAll();
    EXPECT_TRUE(WinDialog::INSTANCE->IsGameFinished());
    EXPECT_FALSE(GameManager::INSTANCE->IsGameRunning());
    EXPECT_EQ(GameManager::INSTANCE->Level_id(), 2) << "won once: the level went up by one";
    RunSeconds(1);
    EXPECT_EQ(GameManager::INSTANCE->Level_id(), 2);
}

// An end of -2.93 is the clear band and 9.41 the fogged one. Fog goes by side and not by road, so
// roads 1 and 2 on the north side change together.
TEST_F(SpawnerTest, TheRoadsOfTheAttackedSideClearAndTheOthersFog) {
    LoadWalls("1 0 1 3 0");
    spawner().SpawnWave();
    // Longer than the one-second fade, so that the final values can be compared exactly.
    RunSeconds(1.5);
    ASSERT_EQ(ActiveBots().size(), 1u);
    auto fogEnd = [&](int road) {
        // The material is fetched anew on each call, because the highlight swaps the renderer's
        // material as bots come and go.
        return RoadById(road)->GetComponent<MeshRenderer>()->GetMaterial()->GetFloat(Road::FOG_END);
    };
    auto wallEnd = [&](const char* wall) {
        return Named(wall)->GetComponent<MeshRenderer>()->GetMaterial()->GetFloat(Road::FOG_END);
    };
    EXPECT_FLOAT_EQ(fogEnd(3), -2.93f) << "the east road, where the bot climbs";
    EXPECT_FLOAT_EQ(wallEnd("WallEast"), -2.93f);
    EXPECT_FLOAT_EQ(fogEnd(1), 9.41f);
    EXPECT_FLOAT_EQ(fogEnd(2), 9.41f);
    EXPECT_FLOAT_EQ(wallEnd("WallNorth"), 9.41f);
    // A bot on the north side turns it round.
    PlaceBot(1, 2);
    RunSeconds(1.2);
    EXPECT_FLOAT_EQ(fogEnd(1), -2.93f) << "same side as road 2";
    EXPECT_FLOAT_EQ(fogEnd(3), 9.41f);
}

TEST_F(SpawnerTest, StoppingDuringAWaveDelayCancelsTheWaveAndClearsEveryRoad) {
    LoadWalls("1 2 1 1 0");
    spawner().SpawnWave();
    RunSeconds(1);
    // Fogging every road first means that the clear start of -9.9 at the end, where a fogged road
    // has -6, has to come from StopSpawning.
    for (const Ref<Road>& road : spawner().Roads())
        road->ChangeFogVisibillity(false);
    spawner().StopSpawning();
    // Ends 4 s after SpawnWave, past the 2 s delay at which the bot would have come and past any
    // fade.
    RunSeconds(3);
    EXPECT_TRUE(ActiveBots().empty());
    for (const Ref<Road>& road : spawner().Roads())
        EXPECT_FLOAT_EQ(road->GetComponent<MeshRenderer>()->GetMaterial()->GetFloat(Road::FOG_START), -9.9f);
}

TEST_F(SpawnerTest, QueriesForTheCharacterAndTheBear) {
    LoadWalls();
    EXPECT_EQ(spawner().GetFirstActiveRoad(), nullptr) << "no live bot and no tutorial";
    EXPECT_EQ(spawner().GetClosestClimbedBot(Math::ZERO), nullptr);
    Bot* a = PlaceBot(1, 1);
    Bot* b = PlaceBot(1, 2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(spawner().GetFirstActiveRoad(), RoadById(1));
    a->Death(false);
    EXPECT_EQ(spawner().GetFirstActiveRoad(), RoadById(2)) << "the first live bot's road";
    ASSERT_TRUE(RunUntil([&] { return b->IsCanFollow(); }, 20));
    EXPECT_EQ(spawner().GetClosestClimbedBot(Math::ZERO), b);
    Bot* c = PlaceBot(1, 1);
    ASSERT_TRUE(RunUntil([&] { return c->IsClimbed(); }, 20));
    // Roads 1 and 2 lie 2 units either side of x = 0: equally far, the earlier in the pool wins.
    Vector3 between = (b->GetTransform().Position() + c->GetTransform().Position()) * 0.5f;
    Bot* earlier = b;
    // Which of the two sits earlier depends on the copies that were free when they were placed, so
    // the pool is walked to find out.
    for (const Ref<Bot>& bot : spawner().EnemyPool()) {
        if (bot.Get() == b || bot.Get() == c) {
            earlier = bot.Get();
            break;
        }
    }
    EXPECT_EQ(spawner().GetClosestClimbedBot(between), earlier);
}

}  // namespace

namespace {

TEST_F(SpawnerTest, TheTutorialBotIsItsOwnCopyPlacedAtTheTutorialPointAfterItsDelay) {
    LoadWalls();
    spawner().InitTutorialBot();
    Bot* tutorial = spawner().TutorialBot();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_FALSE(tutorial->GetGameObject().ActiveSelf());
    for (const Ref<Bot>& bot : spawner().EnemyPool())
        EXPECT_NE(bot.Get(), tutorial) << "not a pool bot";
    // The routine brings its own delay of about a second: nothing is in play at 0.9 s, and the bot
    // is there at 1.1 s.
    spawner().StartRoutine(spawner().SpawnTutorialBot());
    RunSeconds(0.9);
    EXPECT_FALSE(tutorial->IsActive);
    RunSeconds(0.2);
    ASSERT_TRUE(tutorial->IsActive);
    EXPECT_EQ(tutorial->GetClimbingRoad(), RoadById(3));
    // The road counts this bot like any other, although the spawner's own counts below leave it
    // out.
    EXPECT_EQ(RoadById(3)->EnemiesOnRoad(), 1);
    Vector3 point = Named("TutorialSpawn")->GetTransform().Position();
    EXPECT_NEAR(tutorial->GetTransform().Position().x, point.x + tutorial->GetColliderRadius(), 0.05f);
    EXPECT_EQ(tutorial->GetStateMode(), BotSystem::StateMode::ClimbCrawl);
    EXPECT_EQ(spawner().GetAliveEnemies(), 0) << "the tutorial bot never counts among the wave's bots";
    EXPECT_EQ(spawner().CurrentWaveEnemiesCount(), 0);
}

}  // namespace
