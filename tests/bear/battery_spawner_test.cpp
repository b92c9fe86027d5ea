// The battery spawner on a small field: its pool, its spawn points, the regular and tutorial drops.

#include <set>
#include <string>
#include <vector>

#include "bear_fixture.h"
#include "engine/core/log_capture.h"
#include "items/item_spawner.h"

namespace {

using Managers::BatterySpawner;

TEST_F(BatteryFieldTest, ThePoolIsMadeUpFrontAndTheLivePointsAreCollected) {
    const auto& pool = Spawner().BatteriesPool();
    // The field's spawner pools five copies before the first drop; later tests rely on this
    // number.
    ASSERT_EQ(pool.size(), 5u);
    Transform* parent = Find("Spawner")->GetTransform().Find("Batteries");
    for (const Ref<Battery>& battery : pool) {
        ASSERT_TRUE(battery);
        // A free battery is off in two separate ways, its own IsActive flag and its game object,
        // and both are checked.
        EXPECT_FALSE(battery->IsActive);
        EXPECT_FALSE(battery->GetGameObject().ActiveSelf());
        EXPECT_EQ(battery->GetTransform().Parent(), parent);
    }
    // Depth first below the points' parent; an inactive point and what lies under it never count.
    std::vector<std::string> names;
    for (const Ref<Transform>& point : Spawner().SpawnPoints())
        names.push_back(point->GetGameObject().Name());
    // The order matters as well as the names, because LastSpawnPointIndex() is an index into this
    // list.
    EXPECT_EQ(names, (std::vector<std::string>{"P0", "P1", "P2", "P3"}));
}

TEST_F(BatteryFieldTest, ADroppedBatteryFallsFromTheHeightPointAboveASpawnPoint) {
    Spawner().SpawnBattery();
    ASSERT_EQ(ActiveBatteries(), 1);
    // With the whole pool free, the first drop takes the copy at index 0.
    Battery* battery = Spawner().BatteriesPool()[0].Get();
    EXPECT_TRUE(battery->GetGameObject().ActiveSelf());
    Vector3 point = Spawner().SpawnPoints()[static_cast<size_t>(Spawner().LastSpawnPointIndex())]->Position();
    Vector3 placed = battery->GetTransform().Position();
    EXPECT_FLOAT_EQ(placed.x, point.x);
    EXPECT_FLOAT_EQ(placed.z, point.z);
    // The height comes from the height point and not from the spawn point, which gives only x and
    // z.
    EXPECT_FLOAT_EQ(placed.y, 2.0f);
    EXPECT_EQ(battery->GetTransform().Parent(), Find("Spawner")->GetTransform().Find("Batteries"));
    RunSeconds(1.5);
    EXPECT_NEAR(battery->GetTransform().Position().y, 0.19f, 0.03f) << "it fell onto the ground";
    EXPECT_NEAR(battery->GetTransform().Position().x, point.x, 0.01f);
}

TEST_F(BatteryFieldTest, FreeCopiesAreReusedAndANewCopyIsMadeOnlyWhenNoneIsFree) {
    // No frame runs between these drops, so none of the batteries can become free again. Five come
    // from the pool and two are new, added at its end, which makes index 6 the last one made.
    for (int i = 0; i < 7; ++i)
        Spawner().SpawnBattery();
    ASSERT_EQ(Spawner().BatteriesPool().size(), 7u) << "two more than pooled were in play";
    EXPECT_EQ(ActiveBatteries(), 7);
    Battery* made = Spawner().BatteriesPool()[6].Get();
    EXPECT_TRUE(made->GetGameObject().ActiveSelf());

    // The fourth battery arrives at the bear: it becomes free and is the next one dropped.
    Battery* freed = Spawner().BatteriesPool()[3].Get();
    // Flag and object are both switched off, matching the state of an unused pooled copy. The
    // other six are in play, so this is the only copy the next drop can reuse, and the pool stays
    // at 7.
    freed->GetGameObject().SetActive(false);
    freed->IsActive = false;
    Spawner().SpawnBattery();
    EXPECT_EQ(Spawner().BatteriesPool().size(), 7u);
    EXPECT_TRUE(freed->IsActive);
    EXPECT_TRUE(freed->GetGameObject().ActiveSelf());
}

TEST_F(BatteryFieldTest, WithoutAnItemSpawnerBatteriesStillSpreadOverThePoints) {
    std::set<int> used;
    // No point has index -1, so the first drop has nothing to differ from.
    int last = -1;
    for (int i = 0; i < 40; ++i) {
        Spawner().SpawnBattery();
        int index = Spawner().LastSpawnPointIndex();
        EXPECT_NE(index, last) << "never twice at the same point";
        last = index;
        used.insert(index);
    }
    // The set keeps each index once, so a size of 4 means that every point of the field was used.
    EXPECT_EQ(used.size(), 4u);
}

TEST_F(BatteryFieldTest, BatteriesKeepClearOfTheLastItemsPoint) {
    NewObject("Items")->AddComponent<Managers::ItemSpawner>();
    // The new item spawner already reports index 0, and this is the point the batteries must avoid
    // below.
    ASSERT_EQ(Managers::ItemSpawner::INSTANCE->LastSpawnPointIndex(), 0);
    std::set<int> used;
    int last = -1;
    for (int i = 0; i < 40; ++i) {
        Spawner().SpawnBattery();
        int index = Spawner().LastSpawnPointIndex();
        EXPECT_NE(index, 0) << "the item spawner placed its last item there";
        EXPECT_NE(index, last);
        last = index;
        used.insert(index);
    }
    // With point 0 barred and the last point barred too, two choices are left for each later drop:
    // after 1 come 2 or 3.
    EXPECT_EQ(used, (std::set<int>{1, 2, 3}));
}

TEST_F(BatteryFieldTest, WithTwoPointsAndTheItemOnTheFirstLaterBatteriesFallBackToIt) {
    NewObject("Items")->AddComponent<Managers::ItemSpawner>();
    GameObject* copy = Copy("BatterySpawnerTwoPoints");
    ASSERT_NE(copy, nullptr);
    BatterySpawner* two = copy->GetComponent<BatterySpawner>();
    Vector3 a = two->SpawnPoints()[0]->Position();
    Vector3 b = two->SpawnPoints()[1]->Position();
    // Point 0 is refused because of the item and point 1 once it was the last, so from the second
    // drop on both are refused and the fallback decides.
    for (int i = 0; i < 4; ++i)
        two->SpawnBattery();
    // Pool order: the two pooled copies first, then new ones, each at the end of the pool.
    std::vector<float> dropped;
    // Only x is recorded, which tells the points apart as long as a.x and b.x differ. No frame has
    // run, so each battery is still where it was placed.
    for (const Ref<Battery>& battery : two->BatteriesPool())
        dropped.push_back(battery->GetTransform().Position().x);
    EXPECT_EQ(dropped, (std::vector<float>{b.x, a.x, a.x, a.x}))
        << "point 1, then 200 refused tries give point 0";
    // The fallback does not store its point as the last one. If it did, point 1 would be allowed
    // again on the third drop, and the row would read b, a, b, a.
    EXPECT_EQ(two->LastSpawnPointIndex(), 1);
}

TEST_F(BatteryFieldTest, TheRegularDropGivesTheNeededNumberAndEnds) {
    Spawner().SetBatteryCount(5);
    Spawner().StartSpawnBattery();
    // The earliest drop is at 1 + 1 = 2 s, so nothing may have fallen at 1.9 s.
    RunSeconds(1.9);
    EXPECT_EQ(ActiveBatteries(), 0) << "the first pause follows the start delay";
    // Now 3.1 s have passed. The first drop comes at 3 s at the latest, and a second is possible
    // from 3 s on, hence one or two.
    RunSeconds(1.2);
    EXPECT_GE(ActiveBatteries(), 1) << "start delay 1 s plus a pause of 1 to 2 s";
    EXPECT_LE(ActiveBatteries(), 2);
    // At the slowest the fifth drop falls at 1 + 5 * 2 = 11 s and the closing pause ends at 13 s,
    // well before the 15.1 s reached here.
    RunSeconds(12);
    EXPECT_EQ(ActiveBatteries(), 5);
    EXPECT_EQ(Spawner().CurrentSpawnedBatteries(), 5);
    EXPECT_FALSE(Spawner().IsSpawning()) << "one more pause, then the drop ends";
    RunSeconds(5);
    EXPECT_EQ(ActiveBatteries(), 5);
}

TEST_F(BatteryFieldTest, StoppingEndsTheDropForGoodAndASecondStartAddsNoSecondDrop) {
    // A stop before any start must not count as the final one, as the start below still has to
    // work.
    Spawner().StopSpawning();  // nothing started yet: nothing to stop
    Spawner().SetBatteryCount(5);
    Spawner().StartSpawnBattery();
    Spawner().StartSpawnBattery();
    // Going frame by frame lets the stop follow right after the first drop. The limit of 600
    // frames keeps a spawner that drops nothing from hanging the test.
    for (int frame = 0; frame < 600 && ActiveBatteries() == 0; ++frame)
        RunFrames(1);
    ASSERT_EQ(ActiveBatteries(), 1);
    Spawner().StopSpawning();
    Spawner().StartSpawnBattery();
    // Long enough for a full drop of five, even with the longest pauses, so a routine still alive
    // would show.
    RunSeconds(12);
    EXPECT_EQ(ActiveBatteries(), 1) << "a second routine, or a restart, would have dropped more";
}

TEST_F(BatteryFieldTest, TutorialBatteriesCountTowardsTheRegularDrop) {
    Spawner().SetBatteryCount(5);
    Spawner().StartSpawnTutorialBatteries();
    // The three tutorial batteries are taken off the five as soon as the tutorial starts, before
    // any has fallen: 5 - 3 = 2. The count therefore has to be set first.
    EXPECT_EQ(Spawner().NeedBatteries(), 2);
    EXPECT_EQ(ActiveBatteries(), 0) << "the first tutorial battery falls on the next frame";
    RunFrames(1);
    EXPECT_EQ(ActiveBatteries(), 1);
    RunSeconds(8);
    EXPECT_EQ(ActiveBatteries(), 3);
    Spawner().StartSpawnBattery();
    RunSeconds(12);
    EXPECT_EQ(ActiveBatteries(), 5);
    // This counter holds just the two of the regular drop, although five batteries are active.
    EXPECT_EQ(Spawner().CurrentSpawnedBatteries(), 2);
}

TEST_F(BatteryFieldTest, ATutorialNeedAboveTheBearsLeavesTheRegularDropEmpty) {
    Spawner().SetBatteryCount(2);
    Spawner().StartSpawnTutorialBatteries();
    // Three tutorial batteries fall although the bear needs only two. That leaves less than
    // nothing for the regular drop, which must then end without adding one.
    RunSeconds(8);
    EXPECT_EQ(ActiveBatteries(), 3);
    Spawner().StartSpawnBattery();
    RunSeconds(8);
    EXPECT_EQ(ActiveBatteries(), 3);
    EXPECT_FALSE(Spawner().IsSpawning());
}

TEST_F(BatteryFieldTest, ASpawnerWithoutPointsReportsItAndDropsAtItsOwnPlace) {
    // Cleared before the copy is made, so that the count at the end covers this spawner from its
    // very beginning.
    LogCapture::Clear();
    GameObject* bare = Copy("BatterySpawnerBare");
    ASSERT_NE(bare, nullptr);
    // The move comes after the copy is made, so the drops have to use the place the spawner has
    // when they happen.
    bare->GetTransform().SetPosition({1, 0, -1});
    BatterySpawner* spawner = bare->GetComponent<BatterySpawner>();
    spawner->SpawnBattery();
    spawner->SpawnBattery();
    ASSERT_EQ(spawner->BatteriesPool().size(), 2u);
    Vector3 placed = spawner->BatteriesPool()[1]->GetTransform().Position();
    EXPECT_FLOAT_EQ(placed.x, 1.0f);
    EXPECT_FLOAT_EQ(placed.z, -1.0f);
    EXPECT_FLOAT_EQ(placed.y, 3.0f) << "still from the height point";
    // Two drops were made, yet the missing points are reported once and not for each battery.
    EXPECT_EQ(LogCapture::Count("_spawnPointsParent must hold at least one active spawn point"), 1);
}

}  // namespace
