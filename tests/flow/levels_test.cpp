// Every level of the shipped game, loaded through the game manager on the real engine: the wave
// table and the level's roads agree, bots that come over any wall can walk to the character, the
// items and batteries fall onto the floor, what drops off an edge lands in the reset zone, and a
// player who only taps Start loses.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bear/battery.h"
#include "bear/battery_spawner.h"
#include "bear/inventory.h"
#include "enemies/enemy_spawner.h"
#include "enemies/road.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "items/item_spawner.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "player/player_interaction_controller.h"
#include "player/player_movement.h"
#include "ui/lose_dialog.h"
#include "ui/win_dialog.h"

namespace {

// Level ids start at 1, so the suite at the end of the file runs every test for ids 1 to 10.
constexpr int LEVEL_COUNT = 10;

// Each test instance loads the real assets for one level, whose id is the parameter. SetUp does
// all the loading, and the bodies only read or disturb the running scene.
class LevelsTest : public EngineFixture, public ::testing::WithParamInterface<int> {
protected:
    LevelsTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }

    // The order matters: the level id is stored before the scene loads, since the game manager
    // picks its level from the stored value. A fatal failure here keeps the test body from
    // running, so Spawner() and Character() can dereference their instances without a check.
    void SetUp() override {
        EngineFixture::SetUp();
        Prefs::SetInt(Constants::Prefs::LEVEL_ID, GetParam());
        LoadScene("Game");
        RunFrames(2);
        // A missing manager becomes a null level, so the assertion below reports it instead of the
        // test crashing.
        level = GameManager::INSTANCE ? GameManager::INSTANCE->SpawnedLevel() : nullptr;
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->Name(), "Level" + std::to_string(GetParam()));
        ASSERT_TRUE(Managers::EnemySpawner::INSTANCE);
        ASSERT_TRUE(Player::PlayerMovement::INSTANCE);
    }

    Managers::EnemySpawner& Spawner() { return *Managers::EnemySpawner::INSTANCE; }
    Transform& Character() { return Player::PlayerMovement::INSTANCE->GetTransform(); }

    /// The road ids that the wave table's rows of this level name.
    std::set<int> RoadsInWaves() {
        // A row holds the level, the delay and then three fields for each bot, of which the middle
        // one is the road. With two bots the roads are in columns 3 and 6. BotsInRow counts whole
        // bots only, which keeps these columns inside the row.
        std::set<int> ids;
        for (const auto& row : Managers::EnemySpawner::WAVES) {
            // The empty check has to come first, because column 0 does not exist in an empty row.
            if (row.empty() || Managers::EnemySpawner::Column(row, 0) != GetParam())
                continue;
            for (int k = 0; k < Managers::EnemySpawner::BotsInRow(row); ++k)
                ids.insert(Managers::EnemySpawner::Column(row, 3 + 3 * k));
        }
        return ids;
    }

    /// The first walkable floor straight below `point`, if any.
    static bool FloorBelow(const Vector3& point) {
        RaycastHit hit;
        // The ray starts 3 units above the point and is 10 long, so it finds floor from 3 above to
        // 7 below it. Only the first hit counts: an unwalkable collider lying over the floor gives
        // false. Triggers are ignored so that a zone on this layer does not pass for floor.
        return Physics::Raycast(point + Vector3{0, 3, 0}, {0, -1, 0}, hit, 10,
                                LayerMask::Layer(Constants::Layers::STATIC_OBJECT), QueryTriggers::Ignore) &&
               hit.collider->IsWalkable();
    }

    // Set in SetUp and never null in a test body. The scene owns the object.
    GameObject* level = nullptr;
};

TEST_P(LevelsTest, TheWaveTableUsesEveryRoadOfTheLevelAndNoOther) {
    std::set<int> roads;
    for (const Ref<LevelParts::Road>& road : Spawner().Roads())
        roads.insert(road->GetId());
    std::set<int> used = RoadsInWaves();
    ASSERT_FALSE(used.empty()) << "the level has waves";
    // One direction holds for every level: a wave may not name a missing road. The other, that no
    // road is left without climbers, is asked from level 2 on.
    for (int id : used)
        EXPECT_TRUE(roads.count(id)) << "a wave names road " << id << ", which the level lacks";
    if (GetParam() >= 2) {
        EXPECT_GE(roads.size(), 2u);
        EXPECT_EQ(used, roads) << "every road gets climbers";
    }
    ASSERT_TRUE(Managers::ItemSpawner::INSTANCE);
    EXPECT_FALSE(Managers::ItemSpawner::INSTANCE->ItemsPool().empty())
        << "the item table has the level's items";
}

TEST_P(LevelsTest, ABotLandingFromAnyRoadWalksToTheCharacter) {
    ASSERT_TRUE(NavMesh::IsBuilt());
    Vector3 target = Character().Position();
    for (const Ref<LevelParts::Road>& road : Spawner().Roads()) {
        Vector3 landing = road->GetClimbOverPoint()->Position();
        // The walker starts from the nearest point of the mesh, which may be at most half a unit
        // from the climb-over point.
        Vector3 onMesh;
        ASSERT_TRUE(NavMesh::SamplePosition(landing, onMesh, 0.5f))
            << "road " << road->GetId() << " lands off the mesh";
        GameObject* walker = NewObject("Walker");
        walker->GetTransform().SetPosition(onMesh);
        auto* agent = walker->AddComponent<NavMeshAgent>();
        agent->SetSpeed(4);
        agent->SetRadius(0.3f);
        // The agent stops up to 1.2 units short of its target, so arrival is judged below with a
        // looser limit of 2.
        agent->SetStoppingDistance(1.2f);
        RunFrames(1);
        ASSERT_TRUE(agent->SetDestination(target));
        // At speed 4 the 15 seconds of game time allow a path of about 60 units. The loop ends
        // early once the walker is near enough.
        double end = Time::GameTime() + 15;
        while (Time::GameTime() < end && Math::Distance(walker->GetTransform().Position(), target) > 2)
            RunFrames(1);
        EXPECT_LE(Math::Distance(walker->GetTransform().Position(), target), 2)
            << "from road " << road->GetId() << " no path reaches the character";
        // Only one walker is active at a time, so an earlier one cannot stand in the way of the
        // next.
        walker->SetActive(false);
    }
}

TEST_P(LevelsTest, ItemsAndBatteriesAreDroppedAboveTheFloor) {
    ASSERT_TRUE(Managers::ItemSpawner::INSTANCE && Managers::BatterySpawner::INSTANCE);
    const auto& items = Managers::ItemSpawner::INSTANCE->SpawnPoints();
    const auto& batteries = Managers::BatterySpawner::INSTANCE->SpawnPoints();
    // The minimum counts also keep the loops below from passing on empty lists.
    EXPECT_GE(items.size(), 4u);
    EXPECT_GE(batteries.size(), 4u);
    for (const auto& point : items)
        EXPECT_TRUE(FloorBelow(point->Position())) << "item point " << point->GetGameObject().Name();
    for (const auto& point : batteries)
        EXPECT_TRUE(FloorBelow(point->Position())) << "battery point " << point->GetGameObject().Name();
}

TEST_P(LevelsTest, WhatFallsOffAnyEdgeLandsInTheResetZone) {
    // A battery that reaches the reset zone goes to the character's stack: drop one just outside
    // the middle of every edge of the floor and count them in.
    ASSERT_TRUE(Managers::BatterySpawner::INSTANCE);
    Transform* edges = level->GetTransform().Find("Edges");
    ASSERT_NE(edges, nullptr);
    auto* stack = Player::PlayerMovement::INSTANCE->GetComponent<Characters::Player::Inventory>();
    ASSERT_NE(stack, nullptr);
    auto& spawner = *Managers::BatterySpawner::INSTANCE;
    int dropped = 0;
    for (Transform* edge : edges->Children()) {
        Vector3 at = edge->Position();
        // Outward is along the thin axis of the edge strip, on the side without floor.
        Vector3 scale = edge->LocalScale();
        // A strip scaled 0.2 in x and 10 in z is thin along x, so the first guess is +x. The guess
        // is a world axis, which presumes strips that are not turned. If there is floor on that
        // side, the direction is flipped, and the assertion then requires the other side to be
        // open.
        Vector3 out = scale.x < scale.z ? Vector3{1, 0, 0} : Vector3{0, 0, 1};
        if (FloorBelow(at + out))
            out = out * -1.0f;
        ASSERT_FALSE(FloorBelow(at + out)) << edge->GetGameObject().Name() << " has floor on both sides";
        // The spawner is not asked which battery it used, so the new one is found by comparison:
        // active now but not in this set. Being in the pool is not enough, since the pool also
        // holds inactive batteries.
        std::set<const Battery*> before;
        for (const auto& battery : spawner.BatteriesPool())
            if (battery->IsActive)
                before.insert(battery.Get());
        spawner.SpawnBattery();
        for (const auto& battery : spawner.BatteriesPool())
            if (battery->IsActive && !before.count(battery.Get()))
                battery->GetTransform().SetPosition(at + out + Vector3{0, 0.5f, 0});
        ++dropped;
    }
    // No frames are run inside the loop, so all the batteries fall together during these six
    // seconds.
    RunSeconds(6);
    // Equality catches both a battery that never arrives and one that is counted twice.
    EXPECT_EQ(stack->BatteryCount(), dropped);
}

TEST_P(LevelsTest, StandingStillAfterTheStartTapLoses) {
    if (GetParam() < 2)
        GTEST_SKIP() << "the first level teaches the game";
    ASSERT_TRUE(StartDialog::INSTANCE);
    StartDialog::INSTANCE->StartGame();
    auto* character = Player::PlayerMovement::INSTANCE->GetComponent<PlayerInteractionController>();
    // The cap of 300 game seconds ends a level that reaches neither result, and the expectations
    // below then fail. The dialogs are looked at every 30 frames, which is half a second of game
    // time.
    double end = Time::GameTime() + 300;
    while (Time::GameTime() < end && !LoseDialog::INSTANCE->IsGameLosted() &&
           !WinDialog::INSTANCE->IsGameFinished())
        RunFrames(30);
    EXPECT_TRUE(character->IsDead());
    EXPECT_TRUE(LoseDialog::INSTANCE->IsGameLosted());
    EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished());
}

// The end of Range is exclusive, hence the added one. The generator names the instances by level,
// such as Level3, so a failure shows which level broke.
INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelsTest, ::testing::Range(1, LEVEL_COUNT + 1),
                         [](const ::testing::TestParamInfo<int>& level) {
                             return "Level" + std::to_string(level.param);
                         });

}  // namespace
