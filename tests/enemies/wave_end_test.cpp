// Tables that could leave a level without an end: a level the table does not list, waves without
// bots, bots that cannot be placed, pauses large enough to wrap round.

#include <gtest/gtest.h>

#include <vector>

#include "enemies_fixture.h"
#include "engine/core/log_capture.h"
#include "ui/win_dialog.h"

namespace {

class WaveEndTest : public EnemiesTest {
protected:
    void Start(const std::string& table) {
        LogCapture::Clear();
        LoadWalls(table);
        GameManager::INSTANCE->StartGame();
        spawner().SpawnWave();
    }
    bool Won() { return WinDialog::INSTANCE->IsGameFinished(); }
};

struct BorrowCase {
    const char* table;
    int playedLevel;
    int kind;
    int road;
};

TEST_F(WaveEndTest, ALevelWithoutWavesPlaysTheNearestLevelBelowElseTheLowestAbove) {
    // The fixture plays level 1.
    const BorrowCase cases[] = {
        {"3 0 1 2 0\r5 0 2 3 0", 3, 1, 2},
        {"-2 0 1 1 0\r0 0 2 3 0\r4 0 1 1 0", 0, 2, 3},
    };
    for (const BorrowCase& c : cases) {
        Start(c.table);
        RunFrames(2);
        std::vector<Bot*> bots = ActiveBots();
        ASSERT_EQ(bots.size(), 1u) << c.table;
        EXPECT_EQ(bots[0]->GetId(), c.kind) << c.table;
        EXPECT_EQ(bots[0]->GetClimbingRoad(), RoadById(c.road)) << c.table;
        std::string line =
            "Levels: level 1 has no wave; playing the waves of level " + std::to_string(c.playedLevel);
        EXPECT_EQ(LogCapture::Count(line), 1) << c.table;
        bots[0]->Death(false);  // the last wave is cleared: the level is won
        EXPECT_TRUE(Won()) << c.table;
        EXPECT_EQ(LogCapture::Count("has no wave"), 1) << "logged once: " << c.table;
    }
}

TEST_F(WaveEndTest, WithoutAnyWaveTheLevelIsLeftToTheBearAndSaysSoOnce) {
    Start("");
    spawner().SpawnWave();
    RunSeconds(2);
    EXPECT_TRUE(ActiveBots().empty());
    EXPECT_FALSE(Won());
    EXPECT_EQ(LogCapture::Count(
                  "Levels: level 1 has no wave; no level has one, so only the bear or a loss ends it"),
              1);
}

TEST_F(WaveEndTest, WavesWithoutBotsEndAsSoonAsTheyStart) {
    // Four fields: the last bot is incomplete, so the row has none; then a row of two fields.
    Start("1 0 1 1\r1 1");
    RunSeconds(0.5);
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 1);
    EXPECT_FALSE(Won());
    RunSeconds(1);
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 2);
    EXPECT_TRUE(Won());
}

TEST_F(WaveEndTest, BotsThatCannotBePlacedDoNotHoldUpTheirWave) {
    LoadWalls("1 0 1 1 0 1 2 0\r1 1 2 3 0");
    GameManager::INSTANCE->StartGame();
    for (const Ref<Road>& road : spawner().Roads())
        Destroy(&road->GetGameObject());
    RunFrames(1);
    LogCapture::Clear();
    spawner().SpawnWave();
    RunSeconds(2);
    EXPECT_TRUE(ActiveBots().empty());
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 2);
    EXPECT_EQ(LogCapture::Count("the bot is not placed and counts as beaten"), 1) << "said once";
    EXPECT_TRUE(Won());
}

TEST_F(WaveEndTest, PausesAsLargeAsIntStillPlaceLaterBotsLater) {
    // Each pause is the largest int: the third bot's start is past it, not wrapped round to now.
    Start("1 0 1 1 2147483647 1 2 2147483647 1 3 0");
    RunFrames(3);
    EXPECT_EQ(ActiveBots().size(), 1u);
    EXPECT_EQ(spawner().CurrentWaveEnemiesCount(), 2);
    EXPECT_EQ(Spawner::NextBotStart(2147483647, 2147483647), 2147483647);
    EXPECT_EQ(Spawner::NextBotStart(-2147483647, -5), -2147483647 - 1);
}

}  // namespace
