/*
 * Drives the player with a simulated stick and camera yaw, runs real frames, then compares the
 * resulting body velocity, heading and animator values with hand-worked numbers. Most tests call
 * StartRun first, because input has no effect before it. Stick input persists across frames until
 * it is set again or released, so each check sets the stick, runs frames, and only then reads the
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flow/constants.h"
#include "player_fixture.h"

namespace {

// Passing x before z measures the angle from +z toward +x, so a forward of (1, 0, 0) gives 90,
// matching the camera yaw convention.
float Heading(const Transform& t) {
    Vector3 f = t.Forward();
    return Math::Repeat360(std::atan2(f.x, f.z) * Math::RAD2DEG);
}

TEST_F(PlayerFixture, StandsStillUntilTheRunStarts) {
    Stick(0, 1);
    RunSeconds(0.5);
    Vector3 v = Body().Velocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    EXPECT_NEAR(PlayerTransform().Position().z, 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(Anim().GetFloat("Move"), 0.0f);
}

TEST_F(PlayerFixture, StickMovesTheCharacterRelativeToTheCameraYaw) {
    StartRun();
    struct Case {
        float yaw;
        Vector2 stick;
    };
    const Case cases[] = {{0, {0, 1}},   {90, {0, 1}}, {180, {0, 1}},
                          {270, {1, 0}}, {45, {0, 1}}, {90, {-1, 0}}};
    for (const Case& c : cases) {
        // Going back to the start keeps the travel of earlier cases, about 0.5 units each, from
        // adding up.
        PlayerTransform().SetPosition({0, 0.5f, 0});
        SetCameraYaw(c.yaw);
        Stick(c.stick.x, c.stick.y);
        RunSeconds(0.1);
        // For yaw 270 and stick (1, 0), the camera's right is (0, 0, 1), so the expected velocity
        // is (0, 0, 5).
        float r = c.yaw * Math::DEG2RAD;
        // The stick's right turns with the camera too: (x, y) → x·right + y·forward of the camera.
        Vector3 expected = (Vector3{std::cos(r), 0, -std::sin(r)} * c.stick.x +
                            Vector3{std::sin(r), 0, std::cos(r)} * c.stick.y) *
                           5.0f;
        Vector3 v = Body().Velocity();
        EXPECT_NEAR(v.x, expected.x, 0.05f) << "yaw " << c.yaw;
        EXPECT_NEAR(v.z, expected.z, 0.05f) << "yaw " << c.yaw;
        EXPECT_FLOAT_EQ(Movement().GetCurrentSpeed(), 5.0f);
    }
    // It turns toward the way it goes.
    SetCameraYaw(90);
    Stick(0, 1);
    RunSeconds(1);
    EXPECT_NEAR(Heading(PlayerTransform()), 90.0f, 1.0f);
}

TEST_F(PlayerFixture, RunBlendFollowsTheStickAndStopsAtRest) {
    StartRun();
    Stick(0.5f, 0);
    RunSeconds(0.2);
    // A half push reads 0.75, not 0.5, so the blend is not the raw stick length.
    EXPECT_NEAR(Anim().GetFloat("Move"), 0.75f, 1e-4f);
    ReleaseStick();
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Anim().GetFloat("Move"), 0.0f);
    Vector3 v = Body().Velocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
}

TEST_F(PlayerFixture, HeldItemLocksMovementToOneAxisAndItsWeightSlowsIt) {
    StartRun();
    Items::Item* block = PlaceItem("ItemHeavyBlock", {0, 0.55f, 1.6f});
    RunSeconds(0.6);
    Stick(0, 1);
    // The frame limit makes a grab that never happens fail the assertion below instead of looping
    // forever.
    for (int i = 0; i < 120 && !Movement().IsGrabbing(); ++i)
        RunFrames(1);
    ASSERT_TRUE(Movement().IsGrabbing()) << "running into the block takes it";
    EXPECT_EQ(block->GetTransform().Parent(), &PlayerTransform());
    struct Case {
        Vector2 stick;
        Vector3 velocity;
    };
    const float diagonal = std::sqrt(0.5f);
    // Each stick has length 1. The kept component is scaled by 5 and halved: 0.8 gives 2, and
    // 0.7071 gives 1.7678.
    const Case cases[] = {
        {{0.6f, 0.8f}, {0, 0, 2}},                // z is larger: z only, at half speed
        {{-0.8f, 0.6f}, {-2, 0, 0}},              // x is larger
        {{diagonal, diagonal}, {0, 0, 1.7678f}},  // equal: z is kept
    };
    for (const Case& c : cases) {
        Stick(c.stick.x, c.stick.y);
        RunFrames(3);
        Vector3 v = Body().Velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 0.02f);
        EXPECT_NEAR(v.z, c.velocity.z, 0.02f);
        EXPECT_NEAR(Movement().GetCurrentSpeed(), 5.0f, 1e-4f) << "the reported speed is not divided";
        EXPECT_FLOAT_EQ(Anim().GetFloat("Move"), 0.0f) << "holding: the push poses play instead";
    }
}

}  // namespace
