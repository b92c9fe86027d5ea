// The ray queries' own walk of Bullet's broadphase hands over the same proxies in the same order as
// btDbvtBroadphase::rayTest, on a scene whose proxies sit in both of its trees; and a ray on layers
// without a mesh, which tests its layers' colliders one by one instead, answers as that walk does.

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

// A mesh on a ray's layers makes the query walk the trees (the walk's order settles ties with a
// mesh); without one it tests the colliders on its layers one by one. Far below the crowd, the mesh
// is every ray's last hit, so the hits before it must be, to the bit, those of the same ray on the
// crowd's layers alone: static shapes of each kind, triggers, bodies whose children lie on several
// layers, and objects moved by code since the last step.
TEST_F(PhysicsTest, RaysOnLayersWithoutAMeshAnswerAsTheTreeWalkDoes) {
    constexpr int MESH_LAYER = 20;
    GameObject* ground = NewObject("Ground");
    ground->GetTransform().SetPosition({0, -20, 0});
    ground->AddComponent<MeshCollider>()->SetPlane({600, 600});
    ground->SetLayer(MESH_LAYER);
    std::vector<GameObject*> moved;
    // 60 objects, 100 colliders: on one layer or two (up to 48) few enough to be tested one by one.
    for (int i = 0; i < 60; ++i) {
        GameObject* object = CrowdMember(i, 20);
        if (i % 9 == 0)
            moved.push_back(object);
    }
    Steps(2);
    for (GameObject* object : moved) {  // placed by code after the last step: their bounds wait
        Vector3 p = object->GetTransform().Position();
        object->GetTransform().SetPosition({p.z * 0.5f, p.y + 0.25f, p.x * 0.5f});
    }

    struct Mask {
        LayerMask layers;
        QueryTriggers triggers;
    };
    const Mask masks[] = {
        {LayerMask::Layer(3), QueryTriggers::Collide},
        {LayerMask::Layer(4) | LayerMask::Layer(5), QueryTriggers::Collide},
        {LayerMask::Layer(3) | LayerMask::Layer(4) | LayerMask::Layer(5), QueryTriggers::Ignore},
        {LayerMask::Layer(5), QueryTriggers::Collide}};
    std::vector<RaycastHit> alone, withMesh;
    int crowded = 0;  // rays with two hits or more before the mesh, where the order is at stake
    for (int i = 0; i < 400; ++i) {
        const Mask& mask = masks[i % 4];
        float t = static_cast<float>(i);
        // Shallow, across the crowd from one side to the other and on down to the mesh.
        Vector3 from{-11, 5.5f - 0.5f * static_cast<float>(i % 3), std::fmod(t * 5.3f, 22.0f) - 11};
        Vector3 to{11, 0, std::fmod(t * 4.1f, 22.0f) - 11};
        if (i % 5 == 0)
            from = {std::fmod(t * 3.7f, 22.0f) - 11, 10, from.z},
            to = {from.x, -30, from.z};  // straight down
        Vector3 direction = to - from;
        Physics::RaycastAll(from, direction, alone, 300, mask.layers, mask.triggers);
        Physics::RaycastAll(from, direction, withMesh, 300, mask.layers | LayerMask::Layer(MESH_LAYER),
                            mask.triggers);
        ASSERT_EQ(withMesh.size(), alone.size() + 1) << "ray " << i;
        EXPECT_EQ(&withMesh.back().collider->GetGameObject(), ground) << "ray " << i;
        for (size_t k = 0; k < alone.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "ray " << i << ", hit " << k);
            EXPECT_EQ(alone[k].collider, withMesh[k].collider);
            EXPECT_EQ(alone[k].distance, withMesh[k].distance);
            EXPECT_EQ(alone[k].point, withMesh[k].point);
            EXPECT_EQ(alone[k].normal, withMesh[k].normal);
        }
        RaycastHit nearest, nearestWithMesh;
        bool found = Physics::Raycast(from, direction, nearest, 300, mask.layers, mask.triggers);
        ASSERT_TRUE(Physics::Raycast(from, direction, nearestWithMesh, 300,
                                     mask.layers | LayerMask::Layer(MESH_LAYER), mask.triggers));
        ASSERT_EQ(found, !alone.empty()) << "ray " << i;
        if (found) {
            EXPECT_EQ(nearest.collider, alone[0].collider) << "ray " << i;
            EXPECT_EQ(nearest.collider, nearestWithMesh.collider) << "ray " << i;
            EXPECT_EQ(nearest.point, nearestWithMesh.point) << "ray " << i;
            EXPECT_EQ(nearest.normal, nearestWithMesh.normal) << "ray " << i;
            EXPECT_EQ(nearest.distance, nearestWithMesh.distance) << "ray " << i;
        }
        crowded += alone.size() >= 2 ? 1 : 0;
    }
    EXPECT_GT(crowded, 30);
}

}  // namespace
