#include <gtest/gtest.h>

#include <cmath>

#include "flow/constants.h"
#include "items_fixture.h"

namespace {

using Items::Item;
using Items::ItemPhysics;
using Items::LineCaster;

ItemPhysics& PhysicsOf(Item* item) {
    return *item->GetGameObject().GetComponent<ItemPhysics>();
}
LineCaster& CasterOf(Item* item) {
    return *item->GetGameObject().GetComponentInChildren<LineCaster>();
}

TEST_F(ItemsFixture, SpawnedItemStopsDeadOnItsFirstFloorContactAndBecomesHeavy) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {0, 2, 0});
    ItemPhysics& physics = PhysicsOf(item);
    ASSERT_NE(physics.Rb(), nullptr);
    EXPECT_FLOAT_EQ(physics.Rb()->Mass(), 1.0f);
    float fastest = 0;
    for (int i = 0; i < 120 && !physics.IsFirstFloorColided(); ++i) {
        RunFrames(1);
        fastest = std::max(fastest, -physics.Rb()->Velocity().y);
    }
    ASSERT_TRUE(physics.IsFirstFloorColided());
    EXPECT_GT(fastest, 2.0f) << "it dropped";
    EXPECT_FLOAT_EQ(physics.Rb()->Mass(), 100.0f);
    EXPECT_LT(Math::Length(physics.Rb()->Velocity()), 0.3f) << "the landing step cancels the fall";
    RunSeconds(0.5);
    EXPECT_NEAR(item->GetTransform().Position().y, 0.5f, 0.05f);
}

TEST_F(ItemsFixture, TheFirstFloorContactStopsEvenASidewaysDrift) {
    // After a real drop the solver alone takes almost all the speed (friction under a hard landing
    // stops a drift too). A soft touch-down while drifting shows the stop itself: the item is held
    // up until it has grown in, then set down drifting just above the floor.
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {-2, 2, 0});
    ItemPhysics& physics = PhysicsOf(item);
    physics.Rb()->SetUseGravity(false);
    physics.Rb()->SetVelocity(Math::ZERO);
    RunSeconds(1);
    ASSERT_FALSE(physics.IsFirstFloorColided());
    item->GetTransform().SetPosition({-2, 0.53f, 0});
    physics.Rb()->SetUseGravity(true);
    physics.Rb()->SetVelocity({4, -0.3f, 0});
    for (int i = 0; i < 60 && !physics.IsFirstFloorColided(); ++i)
        RunFrames(1);
    ASSERT_TRUE(physics.IsFirstFloorColided());
    Vector3 v = physics.Rb()->Velocity();
    EXPECT_LT(std::hypot(v.x, v.z), 0.05f) << "still drifting at " << v.x;
    float landedAt = item->GetTransform().Position().x;
    RunSeconds(0.5);
    EXPECT_NEAR(item->GetTransform().Position().x, landedAt, 0.02f) << "it slid on after landing";
}

TEST_F(ItemsFixture, ItemLandingOnAnotherItemStopsButStaysLight) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* below = SpawnItem("ItemsBox", {0, 0.5f, 0});
    RunSeconds(0.3);
    ASSERT_TRUE(PhysicsOf(below).IsFirstFloorColided());
    Item* above = SpawnItem("ItemsBox", {0, 2.5f, 0});
    ItemPhysics& physics = PhysicsOf(above);
    RunSeconds(1.0);
    EXPECT_FALSE(physics.IsFirstFloorColided());
    EXPECT_FLOAT_EQ(physics.Rb()->Mass(), 1.0f);
    EXPECT_NEAR(above->GetTransform().Position().y, 1.5f, 0.1f) << "resting on the other item";
}

TEST_F(ItemsFixture, DrawLineDropsTheUpwardComponentAndKeepsTheDownwardOne) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {0, 0.5f, 0});
    RunSeconds(0.5);
    GameObject* holder = NewObject("Holder");
    ItemPhysics& physics = PhysicsOf(item);
    physics.DrawLine({1, 0.3f, 0});
    EXPECT_EQ(CasterOf(item).GetDrawDirection(), Math::ZERO) << "an item not held draws nothing";
    physics.Grab(holder->GetTransform());
    RunFrames(1);
    struct Case {
        Vector3 given;
        Vector3 drawn;
    };
    const Case cases[] = {
        {{1, 0.3f, 0}, {1, 0, 0}},
        {{1, -0.3f, 0}, {1, -0.3f, 0}},
        {{0, 2, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        physics.DrawLine(c.given);
        EXPECT_EQ(CasterOf(item).GetDrawDirection(), c.drawn);
    }
}

TEST_F(ItemsFixture, GrabTakesAwayTheBodyAndTheLetGoBringsANewHeavyOne) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {0, 0.5f, 0});
    RunSeconds(0.5);
    GameObject* holder = NewObject("Holder");
    holder->GetTransform().SetPosition({3, 0, 0});
    ItemPhysics& physics = PhysicsOf(item);
    Vector3 before = item->GetTransform().Position();
    physics.Grab(holder->GetTransform());
    EXPECT_EQ(physics.Rb(), nullptr);
    EXPECT_EQ(item->GetTransform().Parent(), &holder->GetTransform());
    EXPECT_NEAR(item->GetTransform().Position().y, before.y + 0.05f, 1e-4f);
    RunFrames(2);
    EXPECT_EQ(item->GetGameObject().GetComponent<Rigidbody>(), nullptr);
    physics.ResetGrab();
    ASSERT_NE(physics.Rb(), nullptr);
    EXPECT_FLOAT_EQ(physics.Rb()->Mass(), 100.0f);
    EXPECT_EQ(item->GetTransform().Parent(), nullptr) << "never grabbed before: back to the scene root";
}

TEST_F(ItemsFixture, KickedItemSlidesAtItsSpeedAndTheFallbackAimsAtTheWallBehindIt) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {2, 0.5f, 1});
    RunSeconds(0.5);
    ItemPhysics& physics = PhysicsOf(item);
    // Seen from a character west of it, the wall behind the item is the east edge.
    physics.SetHit({0, 0.5f, 1}, Math::ZERO);
    EXPECT_TRUE(physics.WasHitted());
    Vector3 slide = Math::Normalized(physics.SlideDirection());
    EXPECT_NEAR(slide.x, 1.0f, 1e-3f);
    RunSeconds(0.2);
    EXPECT_NEAR(item->GetTransform().Position().x, 2.0f, 0.05f) << "no slide before the strike";
    physics.StartHit();
    RunFrames(6);
    EXPECT_NEAR(physics.Rb()->Velocity().x, 8.0f, 0.15f);  // set each step; floor friction takes a little
    EXPECT_NEAR(physics.Rb()->Velocity().y, 0.0f, 0.01f);
}

TEST_F(ItemsFixture, FallbackWithoutAWallAimsAtTheWorldOrigin) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {3, 0.5f, 3});
    RunSeconds(0.5);
    ItemPhysics& physics = PhysicsOf(item);
    // Looking from the north-east corner outward to the south-west: no edge that way within reach.
    physics.SetHit({3, 0.5f, 14}, Math::ZERO);
    Vector3 toOrigin = Math::ZERO - item->GetTransform().Position();
    EXPECT_NEAR(Math::Distance(physics.SlideDirection(), toOrigin), 0.0f, 1e-3f);
}

TEST_F(ItemsFixture, OnlyAKickedItemWithNoFloorBelowCountsAsFalling) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {0, 0.5f, 0});
    RunSeconds(0.5);
    ItemPhysics& physics = PhysicsOf(item);
    // Carried out over the void without a kick: never falling.
    GameObject* holder = NewObject("Holder");
    physics.Grab(holder->GetTransform());
    holder->GetTransform().SetPosition({14, 0, 0});
    RunFrames(3);
    EXPECT_FALSE(CasterOf(item).IsOnFloor());
    EXPECT_FALSE(physics.IsFalling());
    // Kicked there: the long probe finds nothing and the fall begins.
    physics.SetHit(holder->GetTransform().Position(), {1, 0, 0});
    RunFrames(1);
    EXPECT_TRUE(physics.IsFalling());
    EXPECT_EQ(physics.Rb()->Constraints(), RigidbodyConstraints::FreezeRotationY);
}

TEST_F(ItemsFixture, FallingItemLosesMostOfItsSidewaysSpeedEachStepAndLeavesPlayInTheResetZone) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {9, 0.5f, 0});
    RunSeconds(0.5);
    ItemPhysics& physics = PhysicsOf(item);
    physics.SetHit({8, 0.5f, 0}, {1, 0, 0});
    physics.StartHit();
    // Slides over the east edge; once the probes find no floor, the fall takes over.
    for (int i = 0; i < 120 && !physics.IsFalling(); ++i)
        RunFrames(1);
    ASSERT_TRUE(physics.IsFalling());
    // Clear of the platform's corner first, so no contact adds to the sideways speed.
    for (int i = 0; i < 60 && item->GetTransform().Position().y > -1.5f; ++i)
        RunFrames(1);
    float before = physics.Rb()->Velocity().x;
    ASSERT_GT(before, 0.0f);
    RunFrames(1);  // 1/60 s frames and 1/50 s steps: at least one step in two frames
    RunFrames(1);
    float after = physics.Rb()->Velocity().x;
    EXPECT_LT(after, before * 0.61f);
    EXPECT_TRUE(item->IsActive);
    RunSeconds(4);
    EXPECT_FALSE(item->IsActive);
    EXPECT_FALSE(item->GetGameObject().ActiveSelf());
}

TEST_F(ItemsFixture, AimLineRunsAlongTheGroundToTheEdgeThenDownTheWall) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {2, 0.5f, 3});
    RunSeconds(0.5);
    ItemPhysics& physics = PhysicsOf(item);
    LineCaster& caster = CasterOf(item);
    LineRenderer& line = *item->GetGameObject().GetComponentInChildren<LineRenderer>();
    GameObject* holder = NewObject("Holder");
    physics.Grab(holder->GetTransform());

    // A fresh item hides its line until a direction reaches the edge.
    physics.DrawLine({0, 0, -1});
    RunFrames(1);
    EXPECT_EQ(line.PositionCount(), 0) << "the south has no edge collider: not accepted";
    EXPECT_EQ(caster.GetDrawDirection(), Math::ZERO);

    physics.DrawLine({1, 0, 0});
    RunFrames(1);
    ASSERT_EQ(line.PositionCount(), 3);
    Vector3 start = line.GetPosition(0), edge = line.GetPosition(1), drop = line.GetPosition(2);
    EXPECT_NEAR(start.y, 0.05f, 0.02f);
    EXPECT_NEAR(edge.x, 10.0f, 0.02f);
    EXPECT_NEAR(edge.z, 3.0f, 1e-3f);
    EXPECT_NEAR(edge.y, start.y - 0.1f, 1e-4f);
    EXPECT_NEAR(drop.y, edge.y - 20.0f, 1e-4f);
    EXPECT_NEAR(drop.x, edge.x, 1e-4f);
    EXPECT_NEAR(item->GetTransform().Forward().x, 1.0f, 1e-4f) << "the item faces the edge point";
    EXPECT_NEAR(item->GetTransform().Up().y, 1.0f, 1e-4f) << "upright, not tipped toward the ground";

    // A direction that misses the edge keeps the last good one.
    physics.DrawLine({0, 0, -1});
    RunFrames(1);
    EXPECT_EQ(caster.GetDrawDirection(), Vector3(1, 0, 0));
    EXPECT_EQ(line.PositionCount(), 3);

    // A reset hides it again until the next aim.
    physics.ResetGrab();
    item->ResetItem();
    RunFrames(1);
    EXPECT_TRUE(caster.IsNeedReset);
}

TEST_F(ItemsFixture, OnlyTheHeldItemShowsItsAimLine) {
    LoadLevelScene("ItemsPlatform", 1);
    Item* item = SpawnItem("ItemsBox", {6, 0.5f, 3});
    Item* other = SpawnItem("ItemsBox", {-4, 0.5f, 3});
    RunSeconds(0.5);
    ItemPhysics& physics = PhysicsOf(item);
    LineRenderer& line = *item->GetGameObject().GetComponentInChildren<LineRenderer>();
    LineRenderer& otherLine = *other->GetGameObject().GetComponentInChildren<LineRenderer>();
    GameObject* holder = NewObject("Holder");
    holder->GetTransform().SetPosition({5, 0, 3});

    // An item that is not held draws nothing even when asked to.
    PhysicsOf(other).DrawLine({1, 0, 0});
    RunFrames(1);
    EXPECT_EQ(otherLine.PositionCount(), 0);

    physics.Grab(holder->GetTransform());
    physics.DrawLine({1, 0, 0});
    RunFrames(1);
    ASSERT_EQ(line.PositionCount(), 3);

    // The kick: the item slides east, four units to the edge, and over it.
    physics.SetHit({5, 0.5f, 3}, {1, 0, 0});
    physics.StartHit();
    RunFrames(1);
    EXPECT_EQ(line.PositionCount(), 0) << "the line goes with the kick";
    for (int second = 0; second < 16; ++second) {
        RunSeconds(1);
        ASSERT_EQ(line.PositionCount(), 0) << "after " << second + 1 << " s";
    }

    // Held and aimed again, it shows again.
    Item* again = SpawnItem("ItemsBox", {2, 0.5f, 3});
    RunSeconds(0.5);
    PhysicsOf(again).Grab(holder->GetTransform());
    PhysicsOf(again).DrawLine({1, 0, 0});
    RunFrames(1);
    EXPECT_EQ(again->GetGameObject().GetComponentInChildren<LineRenderer>()->PositionCount(), 3);
}

}  // namespace
