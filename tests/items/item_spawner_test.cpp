/*
 * Checks the item spawner from table text to timed spawning. The parsing tests feed text straight
 * to the static ParseTable and read the static tables it fills. The others call LoadLevelScene,
 * which sets the level before the scene loads, then reach the scene's spawner through INSTANCE and
 * inspect its pool. Timing tests advance the engine with RunSeconds and count the pool items
 * marked active.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log_capture.h"
#include "items/item_spawner.h"
#include "items_fixture.h"

namespace {

using Items::Item;
using Managers::ItemSpawner;

struct TableCase {
    const char* what;
    const char* text;
    // One number for each row kept, so the length of the list also fixes how many rows the parse
    // must yield.
    std::vector<int> entriesPerRow;
};

// The first field is followed by pairs, and a field without a partner adds no entry: "1 5 2 7"
// gives (5, 2) and drops 7, while "2 7 3 4 10" gives (7, 3) and (4, 10).
TEST_F(ItemsFixture, TableRowsFieldsAndEntries) {
    const TableCase cases[] = {
        {"three fields: one entry", "1 5 2", {1}},
        {"four fields: one entry, the last field ignored", "1 5 2 7", {1}},
        {"one field: no entries", "3", {0}},
        {"five fields: two entries", "2 7 3 4 10", {2}},
        {"carriage return + line feed rows", "1 5 2\r\n2 1 1 1 1", {1, 2}},
        {"line feed row ends", "1 5 2\n2 1 1", {1, 1}},
        {"mixed row ends", "1 5 2\r\n2 1 1\r3 4 4\n4 1 1", {1, 1, 1, 1}},
    };
    for (const TableCase& c : cases) {
        // The tables are static and each case expects its own rows alone, so a parse must replace
        // what the previous one left.
        ItemSpawner::ParseTable(c.text);
        std::vector<int> entries;
        for (const auto& row : ItemSpawner::ITEMS_BY_WAVES)
            entries.push_back(ItemSpawner::EntriesInRow(row));
        EXPECT_EQ(entries, c.entriesPerRow) << c.what;
        EXPECT_EQ(ItemSpawner::ITEMS.size(), ItemSpawner::ITEMS_BY_WAVES.size()) << c.what;
    }
    ItemSpawner::ParseTable("2 7 3 4 10");
    const auto& row = ItemSpawner::ITEMS_BY_WAVES.at(0);
    EXPECT_EQ(ItemSpawner::Column(row, 1), 7);
    EXPECT_EQ(ItemSpawner::Column(row, 2), 3);
    EXPECT_EQ(ItemSpawner::Column(row, 3), 4);
    EXPECT_EQ(ItemSpawner::Column(row, 4), 10);
}

TEST_F(ItemsFixture, MalformedRowsAreSkippedWithOneLineNamingTableRowAndField) {
    LogCapture::Clear();
    // Messages count rows from 1 and fields from 0. The double space in row 2 makes field 1 empty,
    // and the final break opens an empty row 6. Rows 1 and 5 survive, so row 5 ends up at index 1.
    ItemSpawner::ParseTable("1 5 2\r1  2\r2 x 1\rz\r3 1 2 7\r");
    ASSERT_EQ(ItemSpawner::ITEMS_BY_WAVES.size(), 2u) << "the first row and the one with an ignored tail";
    EXPECT_EQ(ItemSpawner::ITEMS[1], "3 1 2 7");
    EXPECT_EQ(LogCapture::Count("ItemsToSpawn: row 2, field 1"), 1);
    EXPECT_EQ(LogCapture::Count("ItemsToSpawn: row 3, field 1"), 1);
    EXPECT_EQ(LogCapture::Count("ItemsToSpawn: row 4, field 0"), 1);
    EXPECT_EQ(LogCapture::Count("ItemsToSpawn: row 6, field 0"), 1) << "the empty row after a final break";
    EXPECT_EQ(LogCapture::Count("ItemsToSpawn:"), 4);
}

TEST_F(EngineFixture, MissingTableIsLoggedAndLeavesNothingToSpawn) {
    LogCapture::Clear();
    // Fills the static tables first, so that the check for emptiness below shows old rows are
    // dropped when the table is missing.
    ItemSpawner::ParseTable("1 5 2");
    ItemSpawner* spawner = NewObject("Spawner")->AddComponent<ItemSpawner>();
    EXPECT_EQ(LogCapture::Count("ITEMS CSV DIDN'T FOUND"), 1);
    EXPECT_TRUE(ItemSpawner::ITEMS_BY_WAVES.empty());
    EXPECT_TRUE(spawner->ItemsPool().empty());
    EXPECT_EQ(ItemSpawner::INSTANCE.Get(), spawner);
}

ItemSpawner& Spawner() {
    // Needs a living spawner, so a scene must be loaded first. INSTANCE is read on each call,
    // which lets a test load a second scene and go on with that scene's spawner.
    return *ItemSpawner::INSTANCE;
}

int ActiveItems() {
    int active = 0;
    for (const auto& item : Spawner().ItemsPool())
        active += item->IsActive ? 1 : 0;
    return active;
}

TEST_F(ItemsFixture, PoolHoldsOneInactiveCopyPerEntryOfTheLevel) {
    LoadLevelScene("ItemsSpawner", 2);
    const auto& pool = Spawner().ItemsPool();
    ASSERT_EQ(pool.size(), 3u);
    for (const auto& item : pool) {
        EXPECT_EQ(item->GetId(), 1);
        EXPECT_FALSE(item->IsActive);
        EXPECT_FALSE(item->GetGameObject().ActiveSelf());
    }
    // Three entries of one kind in use at once, then a fourth: a new copy is made during play.
    for (int i = 0; i < 3; ++i)
        Spawner().SpawnItem(1);
    EXPECT_EQ(pool.size(), 3u);
    Spawner().SpawnItem(1);
    EXPECT_EQ(pool.size(), 4u);
    EXPECT_EQ(ActiveItems(), 4);
}

TEST_F(ItemsFixture, LevelRowsAreGatheredAcrossTheTableAndUnknownKindsTakeTheFirstTemplate) {
    LoadLevelScene("ItemsSpawner", 3);
    std::vector<int> kinds;
    for (const auto& item : Spawner().ItemsPool())
        kinds.push_back(item->GetId());
    // The pool keeps the order of the table: kinds 1 and 2 from the level's first row, then kind 2
    // from its later row.
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 2}));
    LoadLevelScene("ItemsSpawner", 1);
    ASSERT_EQ(Spawner().ItemsPool().size(), 1u);
    EXPECT_EQ(Spawner().ItemsPool()[0]->GetId(), 5);
}

TEST_F(ItemsFixture, SpawnedItemIsPlacedOnThePlaneAboveASpawnPointAndGrowsIn) {
    LoadLevelScene("ItemsSpawner", 1);
    Spawner().SpawnItem(5);
    Item* item = Spawner().ItemsPool()[0].Get();
    ASSERT_TRUE(item->IsActive);
    EXPECT_TRUE(item->GetGameObject().ActiveSelf());
    Vector3 p = item->GetTransform().Position();
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    const auto& points = Spawner().SpawnPoints();
    Vector3 point = points[static_cast<size_t>(Spawner().LastSpawnPointIndex())]->Position();
    EXPECT_FLOAT_EQ(p.x, point.x);
    EXPECT_FLOAT_EQ(p.z, point.z);
    EXPECT_EQ(item->GetTransform().LocalScale(), Math::ZERO);
    // Growth must be under way after 0.15 s and complete after 0.35 s in total.
    RunSeconds(0.15);
    float half = item->GetTransform().LocalScale().x;
    EXPECT_GT(half, 0.3f);
    EXPECT_LT(half, 1.0f);
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(item->GetTransform().LocalScale().x, 1.0f);
}

TEST_F(ItemsFixture, SpawnPointsAreTheActiveTransformsBelowTheParentAndNeverTheLastOneTwice) {
    LoadLevelScene("ItemsSpawner", 2);
    std::vector<std::string> names;
    for (const auto& point : Spawner().SpawnPoints())
        names.push_back(point->GetGameObject().Name());
    EXPECT_EQ(names, (std::vector<std::string>{"P0", "P1", "P2", "P3", "P3a"}));

    // P1 is switched off during play: it is avoided from then on.
    Spawner().SpawnPoints()[1]->GetGameObject().SetActive(false);
    std::set<int> used;
    int last = Spawner().LastSpawnPointIndex();
    // The index is 0 before anything has spawned, so even the first spawn has to avoid P0.
    EXPECT_EQ(last, 0);
    // Each round leaves three points to choose from, and 200 rounds give all four usable points
    // ample chance to turn up.
    for (int i = 0; i < 200; ++i) {
        Spawner().SpawnItem(1);
        int now = Spawner().LastSpawnPointIndex();
        EXPECT_NE(now, last);
        used.insert(now);
        last = now;
    }
    EXPECT_EQ(used, (std::set<int>{0, 2, 3, 4}));
}

TEST_F(ItemsFixture, WithASingleSpawnPointEveryItemLandsThereAfterTheRefusedTries) {
    LoadLevelScene("ItemsSinglePoint", 2);
    // Index 0 is both the only choice and the last one used, so the rule against repeats has to
    // give way or no item could be placed.
    for (int i = 0; i < 3; ++i)
        Spawner().SpawnItem(1);
    EXPECT_EQ(Spawner().LastSpawnPointIndex(), 0);
    for (const auto& item : Spawner().ItemsPool()) {
        Vector3 p = item->GetTransform().Position();
        EXPECT_FLOAT_EQ(p.x, 4.0f);
        EXPECT_FLOAT_EQ(p.z, 4.0f);
    }
}

TEST_F(ItemsFixture, UsedBreakableItemIsNeverTakenAgain) {
    LoadLevelScene("ItemsSpawner", 4);
    const auto& pool = Spawner().ItemsPool();
    ASSERT_EQ(pool.size(), 2u);
    ASSERT_TRUE(pool[0]->IsFracturable);
    // The first copy was shattered and has left play; the second is free, then a new one is made.
    pool[0]->IsUsedOnce = true;
    Spawner().SpawnItem(4);
    // This copy is inactive like any free one, so IsUsedOnce alone must keep it from being taken.
    EXPECT_FALSE(pool[0]->IsActive);
    EXPECT_TRUE(pool[1]->IsActive);
    Spawner().SpawnItem(4);
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_TRUE(pool[2]->IsActive);
    EXPECT_FALSE(pool[0]->IsActive);
}

TEST_F(ItemsFixture, SpawningWalksTheLevelRowsWithTheirPausesOnce) {
    // Level 3: kind 1, 2 s, kind 2, 1 s (first row); kind 2, 3 s (a later row, its tail ignored).
    LoadLevelScene("ItemsSpawner", 3);
    Spawner().StartSpawnItems();
    Spawner().StartSpawnItems();  // a second call starts nothing
    // With a delay of 1 s the items are due at 1, 3 and 4 s. The checks fall just before and after
    // each: 0.95 and 1.05, 2.95 and 3.05, 3.95 and 4.05. A second walk begun by the repeated call
    // would raise these counts.
    RunSeconds(0.95);
    EXPECT_EQ(ActiveItems(), 0) << "the delay before spawning";
    RunSeconds(0.1);
    EXPECT_EQ(ActiveItems(), 1);
    RunSeconds(1.9);
    EXPECT_EQ(ActiveItems(), 1);
    RunSeconds(0.1);
    EXPECT_EQ(ActiveItems(), 2);
    RunSeconds(0.9);
    EXPECT_EQ(ActiveItems(), 2);
    RunSeconds(0.1);
    EXPECT_EQ(ActiveItems(), 3) << "the second row follows the first row's last pause";
    RunSeconds(10);
    EXPECT_EQ(ActiveItems(), 3);
    EXPECT_EQ(Spawner().ItemsPool().size(), 3u);
}

TEST_F(ItemsFixture, StartAfterStopPlacesNothing) {
    LoadLevelScene("ItemsSpawner", 3);
    Spawner().StartSpawnItems();
    RunSeconds(1.5);
    EXPECT_EQ(ActiveItems(), 1);
    // Stops at 1.5 s, between the items due at 1 and 3 s. The one start is already spent, so
    // starting again must not bring the second item.
    Spawner().StopSpawning();
    Spawner().StartSpawnItems();
    RunSeconds(8);
    EXPECT_EQ(ActiveItems(), 1);

    LoadLevelScene("ItemsSpawner", 3);
    Spawner().StopSpawning();
    Spawner().StartSpawnItems();
    // Long enough for the item due at 1 s and too short for the one due at 3 s.
    RunSeconds(2.5);
    EXPECT_EQ(ActiveItems(), 1) << "stopping before the start does not prevent the one start";
}

}  // namespace
