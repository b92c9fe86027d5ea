/*
 * Checks the parser that turns the level table's text into wave rows, and the integer reader for
 * text tables. ParseTable fills static tables, which the tests read through BotsInRow and Column,
 * and each parse replaces the rows of the one before. The highest level is asked of a spawner
 * instance, and creating one reads the table from the assets. Rows that cannot be read are skipped
 * and logged.
 */
#include <gtest/gtest.h>

#include "enemies/enemy_spawner.h"
#include "engine/core/log_capture.h"
#include "engine_fixture.h"
#include "flow/text_table.h"

namespace {

using Managers::EnemySpawner;

// botsPerRow has one entry for each row expected to survive, in table order, so it checks the
// number of rows too.
struct TableCase {
    const char* what;
    const char* text;
    std::vector<int> botsPerRow;
    int maxLevel;
};

// After the level and the delay each bot takes three fields, and an incomplete group is dropped:
// seven fields leave five, which make one bot. The highest level is never below 1, even when the
// table has only levels 0 and -3.
TEST_F(EngineFixture, WaveTableRowsFieldsAndBotCounts) {
    const TableCase cases[] = {
        {"two fields: a wave without bots", "4 3", {0}, 4},
        {"seven fields: one bot, two ignored", "1 2 3 4 5 6 7", {1}, 1},
        {"trailing space: six fields, one bot", "2 0 1 1 0 ", {1}, 2},
        {"carriage return + line feed rows", "1 0 1 1 0\r\n2 0 1 1 0 1 1 0\r\n3 0", {1, 2, 0}, 3},
        {"line feed row ends", "1 0 1 1 0\n7 0 1 1 0", {1, 1}, 7},
        {"mixed row ends", "1 0 1 1 0\r\n2 0\r3 0 1 1 0 1 1 0\n4 0", {1, 0, 2, 0}, 4},
        {"only zero and negative levels", "0 1\r-3 1", {0, 0}, 1},
        {"a sign is allowed", "+6 1 -1 -2 0", {1}, 6},
    };
    for (const TableCase& c : cases) {
        EnemySpawner::ParseTable(c.text);
        std::vector<int> bots;
        for (const auto& row : EnemySpawner::WAVES)
            bots.push_back(EnemySpawner::BotsInRow(row));
        EXPECT_EQ(bots, c.botsPerRow) << c.what;
        EXPECT_EQ(EnemySpawner::WAVES.size(), EnemySpawner::LEVELS.size()) << c.what;
        // The first case creates the spawner and the later ones reuse it.
        if (!EnemySpawner::INSTANCE)
            NewObject("Spawner")->AddComponent<EnemySpawner>();
        EnemySpawner::ParseTable(c.text);  // creating the spawner read the fixture table
        EXPECT_EQ(EnemySpawner::INSTANCE->GetMaxLevel(), c.maxLevel) << c.what;
    }
}

TEST_F(EngineFixture, WavesOfALevelAreItsRowsInTableOrder) {
    // The row of level 2 stands between the two rows of level 1, so the expected delays 5 and 7
    // show both the filtering and the kept order.
    EnemySpawner::ParseTable("1 5 1 1 0\r2 6 1 1 0\r1 7 2 2 0");
    std::vector<int> delays;
    for (const auto& row : EnemySpawner::WAVES) {
        if (EnemySpawner::Column(row, EnemySpawner::_levelIndex) == 1) {
            delays.push_back(EnemySpawner::Column(row, EnemySpawner::_waveDelayIndex));
        }
    }
    EXPECT_EQ(delays, (std::vector<int>{5, 7}));
}

TEST_F(EngineFixture, MalformedRowsAreSkippedWithOneLineNamingTableRowAndField) {
    LogCapture::Clear();
    // Log lines count rows from 1 and fields from 0. The double space in row 2 makes an empty
    // field 1, and the text after the last row end counts as row 5.
    EnemySpawner::ParseTable("1 2 1 1 0\r1  1 1 0\r2 x\r3 1 1 1 z\r");
    ASSERT_EQ(EnemySpawner::WAVES.size(), 1u) << "only the first row is whole";
    EXPECT_EQ(LogCapture::Count("Levels: row 2, field 1: expected a whole number, got \"\""), 1);
    EXPECT_EQ(LogCapture::Count("Levels: row 3, field 1"), 1);
    EXPECT_EQ(LogCapture::Count("Levels: row 4, field 4"), 1);
    EXPECT_EQ(LogCapture::Count("Levels: row 5, field 0: expected a whole number, got \"\""), 1)
        << "the empty row after a final line break";
    // One line for each bad row: reading stops at its first bad field.
    EXPECT_EQ(LogCapture::Lines().size(), 4u);
}

TEST_F(EngineFixture, AMissingTableIsLoggedAndLeavesNoWaves) {
    config.assetsDir = TempDir();
    Engine::Init(config);
    // Cleared after Init, so the count covers only what creating the spawner logs.
    LogCapture::Clear();
    EnemySpawner* spawner = NewObject("Spawner")->AddComponent<EnemySpawner>();
    EXPECT_EQ(LogCapture::Count("CSV DIDN'T FOUND"), 1);
    EXPECT_TRUE(EnemySpawner::WAVES.empty());
    EXPECT_EQ(spawner->GetMaxLevel(), 1);
}

TEST(TextTableTest, IntegersAreDecimalWithAnOptionalSignAndNothingElse) {
    EXPECT_EQ(TextTable::ParseInt("42"), 42);
    EXPECT_EQ(TextTable::ParseInt("-7"), -7);
    EXPECT_EQ(TextTable::ParseInt("+7"), 7);
    // The eleven-digit number does not fit an int and is refused rather than clamped.
    for (const char* bad : {"", " 1", "1.5", "x", "+-1", "+", "99999999999", "1e3"}) {
        EXPECT_FALSE(TextTable::ParseInt(bad).has_value()) << bad;
    }
}

}  // namespace
