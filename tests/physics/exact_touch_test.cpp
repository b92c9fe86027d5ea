// The exact trigger tests for boxes, spheres and capsules, against the longer ways of getting the
// same answer: a sphere against a box must agree with a capsule of no length (the general segment
// test) in every case, and a capsule against a box with its distance sampled finely along the
// segment, wherever that distance is not within a hair of the reach.

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <random>

#include "engine/physics/shape_tests.h"

namespace {

using physics_detail::PrimitivesTouch;
using physics_detail::WorldShape;

btTransform RandomPose(std::mt19937& random, float spread) {
    std::uniform_real_distribution<float> unit(-1, 1);
    btQuaternion rotation(unit(random), unit(random), unit(random), unit(random) + 1.5f);
    rotation.normalize();
    return btTransform(rotation, btVector3(unit(random), unit(random), unit(random)) * spread);
}

// Squared distance from the point to the box |x| <= h.
float PointBox2(const btVector3& p, const btVector3& h) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        float over = std::fabs(p[i]) - h[i];
        if (over > 0)
            sum += over * over;
    }
    return sum;
}

TEST(ShapeTests, ASphereAgainstABoxAgreesWithACapsuleOfNoLength) {
    std::mt19937 random(7);
    btBoxShape box(btVector3(0.8f, 0.5f, 1.2f));
    int touching = 0;
    for (int i = 0; i < 20000; ++i) {
        float radius = 0.1f + 0.05f * static_cast<float>(i % 19);
        btSphereShape sphere(radius);
        btCapsuleShape point(radius, 0);
        WorldShape boxAt{&box, RandomPose(random, 1)};
        WorldShape sphereAt{&sphere, RandomPose(random, 2.2f)};
        WorldShape pointAt{&point, sphereAt.pose};
        bool touches = PrimitivesTouch(boxAt, sphereAt);
        ASSERT_EQ(touches, PrimitivesTouch(boxAt, pointAt)) << "case " << i;
        ASSERT_EQ(touches, PrimitivesTouch(sphereAt, boxAt)) << "case " << i;
        touching += touches;
    }
    // Both answers turn up often, near the surface as well as far from it.
    EXPECT_GT(touching, 4000);
    EXPECT_LT(touching, 16000);
}

TEST(ShapeTests, ACapsuleAgainstABoxAgreesWithItsSampledDistance) {
    std::mt19937 random(11);
    const btVector3 half(0.7f, 0.4f, 1.0f);
    btBoxShape box(half);
    int decided = 0;
    for (int i = 0; i < 5000; ++i) {
        float radius = 0.1f + 0.03f * static_cast<float>(i % 11);
        float height = 0.2f + 0.15f * static_cast<float>(i % 13);
        btCapsuleShape capsule(radius, height);
        WorldShape boxAt{&box, RandomPose(random, 1)};
        WorldShape capsuleAt{&capsule, RandomPose(random, 2.5f)};
        // The box's core, with its margin added to the capsule's radius, as Bullet sees the pair.
        btVector3 core = box.getHalfExtentsWithoutMargin();
        float reach = radius + box.getMargin();
        btVector3 from = boxAt.pose.invXform(capsuleAt.pose * btVector3(0, -height / 2, 0));
        btVector3 to = boxAt.pose.invXform(capsuleAt.pose * btVector3(0, height / 2, 0));
        float nearest = SIMD_INFINITY;
        for (int s = 0; s <= 4000; ++s)
            nearest = std::min(nearest, PointBox2(from.lerp(to, static_cast<float>(s) / 4000), core));
        float distance = std::sqrt(nearest);
        if (std::fabs(distance - reach) < 2e-3f)
            continue;  // too near the reach for the sampling to tell
        ++decided;
        ASSERT_EQ(PrimitivesTouch(boxAt, capsuleAt), distance < reach)
            << "case " << i << ": distance " << distance << ", reach " << reach;
    }
    EXPECT_GT(decided, 4500);
}

}  // namespace
