// The line caster keeps its floor probe while nothing under the item changes: whatever moves the
// item, turns it, kicks it or takes its floor away, what the caster reports must stay what a fresh
// probe from the item would say in that frame.

#include <gtest/gtest.h>

#include <string>

#include "flow/constants.h"
#include "items_fixture.h"

namespace {

using Items::Item;
using Items::ItemPhysics;
using Items::LineCaster;

const LayerMask FLOOR = LayerMask::Layer(Constants::Layers::STATIC_OBJECT);

class FloorProbeTest : public ItemsFixture {
protected:
    /// Spawns the item above the platform and lets it land.
    void Place(const Vector3& position) {
        LoadLevelScene("ItemsPlatform", 1);
        item = SpawnItem("ItemsBox", position);
        ASSERT_NE(item, nullptr);
        physics = item->GetGameObject().GetComponent<ItemPhysics>();
        caster = item->GetGameObject().GetComponentInChildren<LineCaster>();
        line = item->GetGameObject().GetComponentInChildren<LineRenderer>();
        startPoint = item->GetTransform().Find("StartPoint");
        ASSERT_TRUE(physics && caster && line && startPoint);
        holder = NewObject("Holder");
        RunSeconds(0.5);
    }
    /// Picks the item up and holds it still, the holder standing at `at`.
    void HoldStill(const Vector3& at) {
        physics->Grab(holder->GetTransform());
        holder->GetTransform().SetPosition(at);
    }

    /// Runs a frame and compares the caster's answer with probes cast now from the same origin.
    /// A respawned item starts its first frame at zero size, where its children have no world
    /// position: `sized` false skips the start point then.
    void FrameAgrees(const std::string& step, bool sized = true) {
        RunFrames(1);
        Vector3 origin = item->GetTransform().Position() + Vector3{0, 0.1f, 0};
        RaycastHit hit;
        bool onFloor = Physics::Raycast(origin, {0, -1, 0}, hit, 2, FLOOR);
        ASSERT_EQ(caster->IsOnFloor(), onFloor) << step;
        if (onFloor && sized) {
            Vector3 expected = hit.point + Vector3{0, 0.05f, 0};
            EXPECT_LT(Math::Distance(startPoint->Position(), expected), 1e-4f) << step;
            if (line->PositionCount() == 3) {
                EXPECT_LT(Math::Distance(line->GetPosition(0), expected), 1e-4f) << step;
            }
        } else if (!onFloor) {
            EXPECT_EQ(line->PositionCount(), 0) << step << ": no floor, no line";
        }
        bool overFloor = Physics::Raycast(origin, {0, -1, 0}, hit, 15, FLOOR);
        EXPECT_EQ(physics->IsFalling(), !overFloor && physics->WasHitted()) << step;
        if (const Rigidbody* rb = physics->Rb()) {
            EXPECT_EQ(rb->Constraints(), physics->IsFalling() ? RigidbodyConstraints::FreezeRotationY
                                                              : RigidbodyConstraints::FreezeRotation)
                << step;
        }
    }
    void FramesAgree(int frames, const std::string& step) {
        for (int i = 0; i < frames && !HasFatalFailure(); ++i)
            FrameAgrees(step + ", frame " + std::to_string(i + 1));
    }

    Item* item = nullptr;
    ItemPhysics* physics = nullptr;
    LineCaster* caster = nullptr;
    LineRenderer* line = nullptr;
    Transform* startPoint = nullptr;
    GameObject* holder = nullptr;
};

TEST_F(FloorProbeTest, CarriedOverTheEdgeHeldStillThenKickedAndRespawned) {
    Place({6, 0.5f, 3});
    FramesAgree(5, "at rest");

    HoldStill({6, 0, 3});
    FramesAgree(3, "just grabbed, held still");
    // Carried east in small steps, aiming at the edge: the line starts under the item all the way
    // and goes once the item is out over the void.
    for (int i = 0; i < 30 && !HasFatalFailure(); ++i) {
        holder->GetTransform().SetPosition({6.0f + 0.25f * static_cast<float>(i), 0, 3});
        physics->DrawLine({1, 0, 0});
        FrameAgrees("carried, step " + std::to_string(i));
    }
    ASSERT_FALSE(caster->IsOnFloor());
    // Held still over the void: never kicked, so not falling; the kick then starts the fall at once
    // although the item has not moved.
    FramesAgree(4, "held over the void");
    EXPECT_FALSE(physics->IsFalling());
    physics->SetHit(holder->GetTransform().Position(), {1, 0, 0});
    FrameAgrees("kicked");
    EXPECT_TRUE(physics->IsFalling());
    FramesAgree(20, "falling");

    // Back to a spot it stood on before, and to a new one: both on the floor in the first frame.
    for (Vector3 spot : {Vector3{6, 0.5f, 3}, Vector3{-3, 0.5f, -2}}) {
        item->GetTransform().SetPosition(spot);
        item->ResetItem();
        FrameAgrees("respawned", false);
        EXPECT_TRUE(caster->IsOnFloor());
        EXPECT_FALSE(physics->IsFalling());
        RunSeconds(0.5);
        FramesAgree(3, "respawned, grown to full size");
    }
}

TEST_F(FloorProbeTest, PushedOffTheEdgeWithoutAKickLeavesTheFloorButNeverFalls) {
    Place({9.5f, 0.5f, 0});
    FramesAgree(3, "at rest by the edge");
    ASSERT_TRUE(caster->IsOnFloor());
    physics->Rb()->SetVelocity({4, 0, 0});
    FramesAgree(40, "pushed over the edge");
    EXPECT_FALSE(caster->IsOnFloor());
    EXPECT_FALSE(physics->IsFalling());
}

TEST_F(FloorProbeTest, TurnedOrKickedWhereItStandsTheItemKeepsItsStartPointAndUprightBody) {
    Place({2, 0.5f, 3});
    HoldStill({2, 0, 3});
    FramesAgree(2, "held");
    // Off its centre the start point swings round with the item; the caster puts it back.
    startPoint->SetLocalPosition({0.4f, 0, 0});
    FramesAgree(1, "start point knocked off");
    for (float degrees : {30.0f, 90.0f, 200.0f}) {
        holder->GetTransform().SetEulerAngles({0, degrees, 0});
        FramesAgree(2, "turned to " + std::to_string(degrees));
    }
    // Let go by a kick without moving: its new body gets its upright constraints in the next frame.
    physics->SetHit(holder->GetTransform().Position(), {1, 0, 0});
    ASSERT_NE(physics->Rb(), nullptr);
    FrameAgrees("kicked where it stands");
}

TEST_F(FloorProbeTest, AFloorThatMovesOrGoesAwayUnderAStillItemIsSeen) {
    Place({2, 0.5f, 3});
    HoldStill({2, 0, 3});
    FramesAgree(3, "held over the floor");
    GameObject* floor = Named("Floor");
    ASSERT_NE(floor, nullptr);
    floor->GetTransform().SetPosition({0, -1.2f, 0});
    FramesAgree(2, "floor lowered");
    EXPECT_NEAR(startPoint->Position().y, -0.7f + 0.05f, 1e-4f);
    floor->GetComponent<BoxCollider>()->SetEnabled(false);
    FramesAgree(2, "floor switched off");
    EXPECT_FALSE(caster->IsOnFloor());
    floor->GetComponent<BoxCollider>()->SetEnabled(true);
    FramesAgree(2, "floor back");
    EXPECT_TRUE(caster->IsOnFloor());
    // The caster keeps what its references led to between frames: a start point, a line or a
    // floor that is deleted (at the end of the frame) must not be read through what it kept.
    Destroy(line);
    Destroy(&startPoint->GetGameObject());
    RunFrames(3);
    EXPECT_TRUE(caster->IsOnFloor()) << "no line and no start point: the caster goes on without them";
    Destroy(floor->GetComponent<BoxCollider>());
    RunFrames(1);
    for (int frame = 0; frame < 2; ++frame) {
        RunFrames(1);
        EXPECT_FALSE(caster->IsOnFloor()) << "floor's collider deleted, frame " << frame + 1;
        EXPECT_EQ(physics->IsFalling(), physics->WasHitted());
    }
}

}  // namespace
