/*
 * Pins down the conventions of the Math helpers with fixed numbers: angles in degrees, Euler
 * angles read back in the range 0 to 360, +90 about y turning forward to the right and -90 about x
 * turning it up. Vector results go through ExpectNear, which compares them component by component.
 */
#include <gtest/gtest.h>

#include "platform/math.h"

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(MathTest, EulerAnglesRoundTripInZeroTo360) {
    const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 270, 0}, {350, 45, 5}, {80, 190, 300}};
    for (const Vector3& euler : cases)
        ExpectNear(Math::EulerAngles(Math::Euler(euler)), euler);
    // -90 and 270 about y are the same turn; the read-back has to give the one in range, -90 + 360
    // = 270.
    ExpectNear(Math::EulerAngles(Math::Euler(0, -90, 0)), {0, 270, 0});
}

TEST(MathTest, RotationsTurnForwardTheWayTheGameExpects) {
    ExpectNear(Math::Euler(0, 90, 0) * Math::FORWARD, Math::RIGHT);
    ExpectNear(Math::Euler(-90, 0, 0) * Math::FORWARD, Math::UP);
    ExpectNear(Math::LookRotation({1, 0, 0}) * Math::FORWARD, {1, 0, 0});
    ExpectNear(Math::EulerAngles(Math::LookRotation({-1, 0, 0})), {0, 270, 0});
    ExpectNear(Math::LookRotation({0, 1, 0}) * Math::FORWARD, {0, 1, 0});
}

TEST(MathTest, AnglesAreUnsignedDegrees) {
    EXPECT_NEAR(Math::Angle(Vector3{1, 0, 0}, Vector3{0, 0, 1}), 90.0f, 1e-4);
    EXPECT_NEAR(Math::Angle(Vector3{1, 0, 0}, Vector3{-1, 0, 0}), 180.0f, 1e-3);
    // A zero vector has no direction, so the result must be exactly 0 and not the NaN that
    // dividing by its length would give.
    EXPECT_EQ(Math::Angle(Vector3{0, 0, 0}, Vector3{1, 0, 0}), 0.0f);
    EXPECT_NEAR(Math::SignedAngle({0, 0, 1}, {1, 0, 0}, Math::UP), 90.0f, 1e-4);
    EXPECT_NEAR(Math::Repeat360(-30.0f), 330.0f, 1e-4);
    EXPECT_FLOAT_EQ(Math::Mod(-30.0f, 360.0f), -30.0f) << "mod keeps the sign of the dividend";
}

}  // namespace
