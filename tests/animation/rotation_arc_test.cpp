#include <gtest/gtest.h>

#include <cstring>

#include "engine/animation/rotation_arc.h"

namespace {

/// Key pairs of every kind Math::Slerp treats apart: an ordinary turn, one past 180° (taken the
/// short way round), keys a hair apart (mixed linearly), the same key twice, a half turn, keys
/// in opposite hemispheres that mean the same rotation, and keys that are not normalised.
TEST(RotationArcTest, SamplesAsMathSlerpBitForBit) {
    struct Pair {
        Quaternion from;
        Quaternion to;
    };
    const Quaternion q = Math::Euler({20, -35, 10});
    const Pair pairs[] = {
        {Math::Euler({0, 0, 0}), Math::Euler({45, 0, -8})},
        {Math::Euler({0, 160, -10}), Math::Euler({0, -160, 10})},
        {q, Math::Euler({20, -35, 10.0001f})},
        {q, q},
        {Math::Euler({0, 0, 0}), Math::Euler({180, 0, 0})},
        {q, -q},
        {Math::Euler({-40, 0, 0}), Math::Euler({35, 5, 0})},
        {Quaternion{2, 0, 0, 0}, Quaternion{0, 0, 1.5f, 0}},
    };
    const float shares[] = {0, 1e-7f, 0.1f, 0.25f, 1.0f / 3.0f, 0.5f, 0.7f, 0.9999f, 1, -0.5f, 1.5f};
    for (size_t p = 0; p < std::size(pairs); ++p) {
        RotationArc arc(pairs[p].from, pairs[p].to);
        for (float t : shares) {
            Quaternion expected = Math::Slerp(pairs[p].from, pairs[p].to, t);
            Quaternion actual = arc.At(t);
            EXPECT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0)
                << "pair " << p << " at " << t << ": " << actual.w << " " << actual.x << " " << actual.y
                << " " << actual.z << " against " << expected.w << " " << expected.x << " " << expected.y
                << " " << expected.z;
        }
    }
}

}  // namespace
