// The ray queries' own walk of Bullet's broadphase hands over the same proxies in the same order as
// btDbvtBroadphase::rayTest, on a scene whose proxies sit in both of its trees.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/ray_walk.h"
#include "physics_fixture.h"

namespace {

struct Recorder final : btBroadphaseRayCallback {
    Recorder(const btVector3& from, const btVector3& to) {
        btVector3 direction = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = direction.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        seen.push_back(proxy);
        return true;
    }
    std::vector<const btBroadphaseProxy*> seen;
};

TEST_F(PhysicsTest, TheRayWalkVisitsBulletsProxiesInBulletsOrder) {
    Floor();
    for (int i = 0; i < 160; ++i) {
        float x = std::fmod(i * 7.3f, 30.0f) - 15, z = std::fmod(i * 11.9f, 30.0f) - 15;
        Vector3 size{0.5f + 0.1f * static_cast<float>(i % 7), 0.5f + 0.2f * static_cast<float>(i % 3), 1};
        if (i % 4 == 0) {
            StaticBox("Wall", {x, 1, z}, size);
        } else if (i % 4 == 1) {
            TriggerBox("Zone", {x, 1, z}, size);
        } else {
            BodyBox("Crate", {x, 0.5f + static_cast<float>(i % 5), z}, size);
        }
    }
    Steps(3);  // bodies still falling fill the dynamic tree; the static boxes have moved to the fixed one
    btDbvtBroadphase& broadphase = physics_detail::PhysicsWorld::Current()->Broadphase();
    ASSERT_NE(broadphase.m_sets[0].m_root, nullptr);
    ASSERT_NE(broadphase.m_sets[1].m_root, nullptr);

    std::vector<const btDbvtNode*> stack;  // starts empty: the walk grows it as it goes deeper
    int crowded = 0;                       // rays that met three proxies or more, where the order is at stake
    for (int i = 0; i < 200; ++i) {
        float y = 0.5f + 0.5f * static_cast<float>(i % 4), along = -15 + 0.15f * static_cast<float>(i);
        btVector3 from(-16, y, along), to(16, y + 0.5f, -along);  // across the crowd
        if (i % 5 == 0)
            to = from + btVector3(0, -10, 0);  // straight down: two zero components
        Recorder bullet(from, to), ours(from, to);
        broadphase.rayTest(from, to, bullet);
        physics_detail::WalkRay(broadphase, from, ours, stack);
        ASSERT_EQ(ours.seen, bullet.seen) << "ray " << i;
        crowded += ours.seen.size() >= 3 ? 1 : 0;
    }
    EXPECT_GT(crowded, 20);
}

}  // namespace
