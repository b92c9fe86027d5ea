// The fences hold the character whatever it carries: a bot walking into the held item cannot push
// it through a fence, a held item never wedges it against items lying around, and the aim, which
// the kick follows, never points back through the character.

#include <gtest/gtest.h>

#include <vector>

#include "enemies/enemy_spawner.h"
#include "flow/constants.h"
#include "player_fixture.h"

namespace {

using Items::Item;
using Items::ItemPhysics;

class CarryTest : public PlayerFixture {
protected:
    ItemPhysics& PhysicsOf(Item* item) { return *item->GetGameObject().GetComponent<ItemPhysics>(); }

    /// Runs the character into `item` with the stick until it holds it.
    void TakeHold(Item* item, float x, float y) {
        RunSeconds(0.6);
        ASSERT_TRUE(PhysicsOf(item).IsFirstFloorColided());
        Stick(x, y);
        for (int i = 0; i < 120 && !Movement().IsGrabbing(); ++i)
            RunFrames(1);
        ASSERT_TRUE(Movement().IsGrabbing());
        ASSERT_EQ(Movement().HeldItem(), &PhysicsOf(item));
    }

    /// A body on the bots' layer that walks like a bot on the platform: its navigation agent moves
    /// it (a kinematic body set to a new pose every frame) toward the character and stops 1.2 m
    /// short of it.
    GameObject* Walker(const Vector3& at) {
        GameObject* walker = NewObject("Walker", &_level->GetTransform());
        walker->SetLayer(Constants::Layers::BOT);
        walker->GetTransform().SetPosition(at);
        auto* body = walker->AddComponent<Rigidbody>();
        body->SetIsKinematic(true);
        auto* capsule = walker->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.8f);
        return walker;
    }
    void WalkTowardCharacter(GameObject& walker, double seconds) {
        double end = Time::GameTime() + seconds;
        while (Time::GameTime() < end) {
            Transform& t = walker.GetTransform();
            Vector3 to = PlayerTransform().Position() - t.Position();
            to.y = 0;
            if (Math::Length(to) > 1.2f)
                t.SetPosition(t.Position() + Math::Normalized(to) * 1.6f * Time::DeltaTime());
            RunFrames(1);
        }
    }
    bool InsideFences(const Vector3& p) { return std::fabs(p.x) < 6.0f && std::fabs(p.z) < 6.0f; }
    /// Starts the run with one bot climbing road 1, on the south wall: every aim points south.
    void StartWithABotOnTheSouthWall() {
        StartRun();
        SetCameraYaw(0);
        auto* spawner = Managers::EnemySpawner::INSTANCE.Get();
        ASSERT_NE(spawner, nullptr);
        spawner->StartRoutine(spawner->SpawnEnemy(1, 1, 0));
        RunFrames(2);
        ASSERT_EQ(spawner->GetAliveEnemies(), 1);
    }
};

TEST_F(CarryTest, ABotWalkingIntoTheHeldItemCannotPushTheCharacterThroughAFence) {
    // As on the first level: the character holds a crate at the west fence and a bot comes up from
    // the far side of the crate, heading for the character behind it toward the north fence.
    PlayerTransform().SetPosition({-5.6f, 0.5f, 3.3f});
    Item* crate = PlaceItem("ItemCrate", {-5.5f, 0.5f, 2.3f});
    RunSeconds(0.6);
    Movement().OnCollisionEnter(ContactWith(crate, {0.05f, 0, -0.8f}));
    ASSERT_TRUE(Movement().IsGrabbing());
    GameObject* walker = Walker({-5.2f, 0.9f, 0.0f});
    WalkTowardCharacter(*walker, 6);
    Vector3 p = PlayerTransform().Position();
    EXPECT_TRUE(InsideFences(p)) << p.x << ", " << p.z;
    EXPECT_NEAR(p.z, 3.3f, 0.2f) << "the character stayed where it stood";
    EXPECT_NEAR(p.y, 0.5f, 0.05f);
}

TEST_F(CarryTest, TheHeavyBlockHeldAmongLyingItemsNeverPinsTheCharacter) {
    StartRun();
    Item* block = PlaceItem("ItemHeavyBlock", {0, 0.55f, 1.6f});
    // One crate just beyond the block, another beside its front half.
    PlaceItem("ItemCrate", {0, 0.5f, 2.8f});
    PlaceItem("ItemCrate", {1.2f, 0.5f, 2.2f});
    TakeHold(block, 0, 1);
    struct Case {
        Vector2 stick;
        Vector3 along;
    };
    const Case cases[] = {
        {{1, 0}, {1, 0, 0}}, {{-1, 0}, {-1, 0, 0}}, {{0, 1}, {0, 0, 1}}, {{0, -1}, {0, 0, -1}}};
    for (const Case& c : cases) {
        Stick(c.stick.x, c.stick.y);
        RunFrames(2);
        Vector3 from = PlayerTransform().Position();
        RunSeconds(0.3);
        Vector3 moved = PlayerTransform().Position() - from;
        // Half the running speed while the block is held: 2.5 m/s.
        EXPECT_NEAR(Math::Dot(moved, c.along), 0.75f, 0.08f) << c.stick.x << ", " << c.stick.y;
        EXPECT_TRUE(Movement().IsGrabbing());
    }
}

TEST_F(CarryTest, AnItemHeldOutPastTheWallStillAimsAtTheWall) {
    // The aim points south, out over the edge.
    StartWithABotOnTheSouthWall();
    PlayerTransform().SetPosition({-2.5f, 0.5f, -3.6f});
    Item* crate = PlaceItem("ItemCrate", {-2.5f, 0.5f, -4.6f});
    TakeHold(crate, 0, -1);
    // Carried to the south fence, the crate's centre passes the plane of the wall below.
    for (int i = 0; i < 90; ++i)
        RunFrames(1);
    ASSERT_LT(crate->GetTransform().Position().z, -5.95f);
    Items::LineCaster* line = PhysicsOf(crate).LineCasters().front().Get();
    EXPECT_LT(line->GetDrawDirection().z, 0) << "out toward the wall, not back across the platform";
    EXPECT_GT(PlayerTransform().Position().z, -5.7f) << "held by the fence";
}

TEST_F(CarryTest, AHoldThatAimsWhereTheLastOneTurnedStillTurnsTheCharacterToItsAim) {
    StartWithABotOnTheSouthWall();
    // First hold: taken facing east, the aim turns the character south.
    PlayerTransform().SetPosition({-1, 0.5f, -2});
    Item* first = PlaceItem("ItemCrate", {0, 0.5f, -2});
    TakeHold(first, 1, 0);
    RunSeconds(0.6);
    EXPECT_LT(PlayerTransform().Forward().z, -0.99f);
    Movement().ResetGrab();
    first->GetGameObject().SetActive(false);
    ReleaseStick();
    RunFrames(2);
    // Second hold: taken facing north, with the same aim; the kick must not drive the crate back
    // through the character.
    PlayerTransform().SetPosition({-3, 0.5f, -3});
    Item* second = PlaceItem("ItemCrate", {-3, 0.5f, -2});
    TakeHold(second, 0, 1);
    RunSeconds(0.6);
    EXPECT_LT(PlayerTransform().Forward().z, -0.99f) << "turned to the aim, the crate in front";
    Vector3 toCrate = second->GetTransform().Position() - PlayerTransform().Position();
    EXPECT_LT(toCrate.z, -0.5f);
}

TEST_F(CarryTest, AStickLetGoRightAfterTheGrabTurnsWithTheItemBeforeTheKick) {
    // The character stands between the crate and the south wall, where a bot climbs. The stick is
    // pushed for one step only: the aim is drawn toward the wall, through the character, before any
    // turn begins. A kick along it would drive the crate back into the character and shove it
    // through the fence.
    StartWithABotOnTheSouthWall();
    PlayerTransform().SetPosition({-2.5f, 0.5f, -4.6f});
    Item* crate = PlaceItem("ItemCrate", {-2.5f, 0.5f, -3.6f});
    RunSeconds(0.6);
    Movement().OnCollisionEnter(ContactWith(crate, {0, 0, 0.9f}));
    ASSERT_TRUE(Movement().IsGrabbing());
    Items::LineCaster* line = PhysicsOf(crate).LineCasters().front().Get();
    Stick(1, 0);
    for (int i = 0; i < 10 && Math::IsZero(line->GetDrawDirection()); ++i)
        RunFrames(1);
    ASSERT_LT(line->GetDrawDirection().z, 0) << "aimed at the south wall";
    ASSERT_FALSE(Movement().IsRotateAnim()) << "the turn has not begun";
    ReleaseStick();

    for (int i = 0; i < 240 && !Movement().IsPushBoxAnim(); ++i)
        RunFrames(1);
    ASSERT_TRUE(Movement().IsPushBoxAnim()) << "the kick still comes";
    Vector3 toCrate = crate->GetTransform().Position() - PlayerTransform().Position();
    EXPECT_LT(toCrate.z, -0.5f) << "turned first: the crate lies between the character and the wall";
    EXPECT_LT(PhysicsOf(crate).SlideDirection().z, 0);
    RunSeconds(3);
    Vector3 p = PlayerTransform().Position();
    EXPECT_TRUE(InsideFences(p)) << p.x << ", " << p.z;
    EXPECT_GT(p.z, -5.7f);
    EXPECT_FALSE(crate->IsActive) << "kicked over the edge";
}

}  // namespace
