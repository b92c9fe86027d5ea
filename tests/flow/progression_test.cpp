/*
 * Checks how the game manager turns stored preferences into the level to play and writes progress
 * back. Tests seed the preferences, load a small flow scene through Load, drive the manager and
 * compare its getters with the stored keys. The preferences outlive a scene load, so a second Load
 * acts as a retry or the next level, and the manager must then be taken from that newest Load.
 * Seeds that the manager should pick up have to be written before Load.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "enemies/enemy_spawner.h"
#include "engine_fixture.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "platform/prefs.h"

namespace {

using Managers::EnemySpawner;

class ProgressionTest : public EngineFixture {
protected:
    // The preferences are stored under a temporary folder, set before SetUp runs.
    ProgressionTest() { config.dataDir = TempDir(); }
    // The scene has to contain a game manager, as the instance is dereferenced without a check.
    GameManager& Load(const std::string& scene = "FlowGame") {
        LoadScene(scene);
        RunFrames(1);  // the first frame places the level and the character
        return *GameManager::INSTANCE;
    }
    // A missing key reads as -1, which none of the expected values here equals.
    int Stored(const char* key) { return Prefs::GetInt(key, -1); }
};

TEST_F(ProgressionTest, FirstLaunchStartsAtLevelOneAndStoresTheProgression) {
    GameManager& game = Load();
    EXPECT_EQ(game.Level_id(), 1);
    EXPECT_EQ(game.Level_counter(), 1);
    EXPECT_FALSE(game.IsGameRunning());
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_ID), 1);
    EXPECT_EQ(Stored(Constants::Prefs::LAST_PLAYED_LEVEL_ID), 1);
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_COUNTER), 1);
    // Loading stores the level keys, but the tries counter has no key until StartGame counts the
    // first attempt.
    EXPECT_FALSE(Prefs::HasKey(Constants::Prefs::LEVEL_TRIES_COUNTER));
    game.StartGame();
    EXPECT_TRUE(game.IsGameRunning());
    EXPECT_EQ(game.Total_play_attempts(), 1);
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_TRIES_COUNTER), 1);
    game.EndGame();
    EXPECT_FALSE(game.IsGameRunning());
}

TEST_F(ProgressionTest, TheLevelAndTheCharacterArePlacedAtTheirHeights) {
    GameManager& game = Load();
    GameObject* level = game.SpawnedLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Name(), "LevelA");
    EXPECT_FLOAT_EQ(level->GetTransform().Position().y, -52.0f);
    GameObject* player = GameObject::FindWithTag(Constants::Tags::PLAYER);
    ASSERT_NE(player, nullptr);
    // The character is a child of the level, yet both heights are world positions: it stands at
    // -50, 2 units above the level's root at -52.
    EXPECT_EQ(player->GetTransform().Parent(), &level->GetTransform());
    Vector3 p = player->GetTransform().Position();
    EXPECT_FLOAT_EQ(p.y, -50.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
}

TEST_F(ProgressionTest, AFixedLevelIsPlayedOnEveryLoadWhileWinsStillAdvanceTheStore) {
    GameManager& game = Load("FlowGameFixed");
    EXPECT_EQ(game.Level_id(), 3);
    EXPECT_EQ(Stored(Constants::Prefs::LAST_PLAYED_LEVEL_ID), 3);
    EXPECT_EQ(game.SpawnedLevel()->Name(), "LevelA") << "level 3 has no template of its own: the first one";
    // The win moves the stored id from 3 to 4, and the reload below still plays level 3, because
    // the scene's fixed level overrides the stored one.
    game.IncreaseLevel();
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_ID), 4);
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_COUNTER), 2);
    EXPECT_EQ(Load("FlowGameFixed").Level_id(), 3);
}

TEST_F(ProgressionTest, StoredLevelsPickTheirTemplateAndRetriesCountOnlyTries) {
    Prefs::SetInt(Constants::Prefs::LEVEL_ID, 2);
    Prefs::SetInt(Constants::Prefs::LEVEL_COUNTER, 7);
    Prefs::SetInt(Constants::Prefs::LEVEL_TRIES_COUNTER, 13);
    GameManager& game = Load();
    EXPECT_EQ(game.SpawnedLevel()->Name(), "LevelB");
    EXPECT_EQ(game.Level_counter(), 7);
    game.StartGame();
    EXPECT_EQ(game.Total_play_attempts(), 14);
    // EndGame without IncreaseLevel is a lost round. The next load keeps level 2 and counter 7,
    // and only the tries go on, from 14 to 15.
    game.EndGame();
    GameManager& retry = Load();
    retry.StartGame();
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_TRIES_COUNTER), 15);
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_ID), 2);
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_COUNTER), 7);
}

TEST_F(ProgressionTest, PastTheHighestLevelTheNextLevelIsDrawnFromTwoToBelowTheHighest) {
    // The fixture table's highest level is 5.
    Prefs::SetInt(Constants::Prefs::LEVEL_ID, 5);
    Prefs::SetInt(Constants::Prefs::LEVEL_COUNTER, 5);
    GameManager& game = Load();
    ASSERT_EQ(EnemySpawner::INSTANCE->GetMaxLevel(), 5);
    EXPECT_FALSE(game.IsLevelRandomed());
    std::map<int, int> drawn;
    for (int i = 0; i < 3000; ++i) {
        // Putting the id back to 5 lets each of the draws start from the highest level.
        Prefs::SetInt(Constants::Prefs::LEVEL_ID, 5);
        GameManager& g = *GameManager::INSTANCE;
        g.RandomizeLevel();
        ++drawn[g.Level_id()];
    }
    // Exactly three distinct values means that nothing outside 2 to 4 was drawn. An even draw
    // gives each about 1000 of the 3000 with a standard deviation near 26, so the margin of 120
    // practically never fails by chance.
    ASSERT_EQ(drawn.size(), 3u);
    for (int level : {2, 3, 4})
        EXPECT_NEAR(drawn[level], 1000, 120) << level;

    Load();  // level 5 again, counter 5
    // The level after 5 is past the table's highest, so the id is drawn while the counter simply
    // goes on from 5 to 6.
    GameManager::INSTANCE->IncreaseLevel();
    int next = Stored(Constants::Prefs::LEVEL_ID);
    EXPECT_TRUE(next >= 2 && next <= 4) << next;
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_COUNTER), 6);
    GameManager& after = Load();
    EXPECT_TRUE(after.IsLevelRandomed());
    after.IncreaseLevel();
    // A draw of 3 is followed by 4. Even a draw of 4 leads to 5, which is still in the table, so
    // no second draw takes place.
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_ID), next + 1)
        << "after a random pick the levels go on in order";
}

TEST_F(ProgressionTest, TheDrawGivesUpAfterThreeHundredTriesWithLevelOne) {
    Load();
    // Parsed after Load, because creating the spawner reads the fixture's table and would replace
    // this one.
    EnemySpawner::ParseTable("1 0\r3 0");  // highest level 3: every draw is 2
    // The only level that can be drawn was also the last one played, so every try is refused and
    // the fallback of level 1 is reached.
    Prefs::SetInt(Constants::Prefs::LAST_PLAYED_LEVEL_ID, 2);
    GameManager::INSTANCE->RandomizeLevel();
    EXPECT_EQ(GameManager::INSTANCE->Level_id(), 1);
    Prefs::SetInt(Constants::Prefs::LAST_PLAYED_LEVEL_ID, 7);
    GameManager::INSTANCE->RandomizeLevel();
    EXPECT_EQ(GameManager::INSTANCE->Level_id(), 2) << "the first draw is accepted when it differs";
}

TEST_F(ProgressionTest, StoredCountersAtTheLargestIntStayThereInsteadOfWrappingRound) {
    // One more than this value overflows a signed int, so the counters have to stop here. The
    // level id is treated differently: it is past the highest level and leads to a draw.
    const int top = std::numeric_limits<int>::max();
    Prefs::SetInt(Constants::Prefs::LEVEL_ID, top);
    Prefs::SetInt(Constants::Prefs::LEVEL_COUNTER, top);
    Prefs::SetInt(Constants::Prefs::LEVEL_TRIES_COUNTER, top);
    GameManager& game = Load();
    game.StartGame();
    EXPECT_EQ(game.Total_play_attempts(), top);
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_TRIES_COUNTER), top);
    game.IncreaseLevel();
    EXPECT_EQ(Stored(Constants::Prefs::LEVEL_COUNTER), top);
    int next = Stored(Constants::Prefs::LEVEL_ID);
    EXPECT_TRUE(next >= 2 && next <= 4) << "past the highest level a level is drawn, got " << next;
}

TEST_F(ProgressionTest, TheLevelTimeCountsGameTimeFromTheStart) {
    GameManager& game = Load();
    // These two seconds pass before StartGame and must not show up in the level time. The
    // tolerance of 0.02 is a little more than one frame.
    RunSeconds(2);
    game.StartGame();
    RunSeconds(3.5);
    EXPECT_NEAR(game.GetlevelTotalSeconds(), 3.5, 0.02);
}

}  // namespace
