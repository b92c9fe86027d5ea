// Box sweeps leave out, before Bullet's tests, the shapes out of the box's reach; what they answer
// must stay what Bullet's own contact test and convex sweep over every object give, to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "physics_fixture.h"

namespace {

using physics_detail::PhysicsWorld;

struct Found {
    Collider* collider;
    float distance;
    Vector3 point;
};

// Bullet's answers on every object, as the query would keep them: touching where the box starts
// (distance 0), then swept hits; one per collider, its nearest.
struct Reference {
    Reference(PhysicsWorld& physicsWorld, LayerMask layers, QueryTriggers triggerRule)
        : world(physicsWorld), mask(layers), triggers(triggerRule) {}

    Collider* Accepted(const btCollisionObject* object, int child) const {
        physics_detail::ColliderState* state = world.Resolve(object, child);
        if (!state || !state->registered || !mask.Contains(state->component->GetGameObject().Layer()) ||
            (triggers == QueryTriggers::Ignore && state->trigger))
            return nullptr;
        return state->component;
    }

    void Keep(Collider* collider, float distance, const Vector3& point) {
        for (Found& found : hits) {
            if (found.collider == collider) {
                if (distance < found.distance)
                    found = {collider, distance, point};
                return;
            }
        }
        hits.push_back({collider, distance, point});
    }

    PhysicsWorld& world;
    LayerMask mask;
    QueryTriggers triggers;
    std::vector<Found> hits;
};

struct AllContacts final : btCollisionWorld::ContactResultCallback {
    explicit AllContacts(Reference& out) : reference(out) {}
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper* other, int, int otherIndex) override {
        if (point.getDistance() <= 0) {
            if (Collider* collider = reference.Accepted(other->getCollisionObject(), otherIndex))
                reference.Keep(collider, 0, {0, 0, 0});
        }
        return 0;
    }
    Reference& reference;
};

struct AllSweepHits final : btCollisionWorld::ConvexResultCallback {
    AllSweepHits(Reference& out, float sweepLength) : reference(out), length(sweepLength) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        if (Collider* collider = reference.Accepted(result.m_hitCollisionObject, child))
            reference.Keep(collider, result.m_hitFraction * length,
                           physics_detail::FromBt(result.m_hitPointLocal));
        return m_closestHitFraction;
    }
    Reference& reference;
    float length;
};

// The query's answer against Bullet's tests on every object, hit for hit.
void ExpectBulletsAnswer(PhysicsWorld& world, const Vector3& center, const Vector3& half,
                         const Vector3& direction, const Quaternion& orientation, float length,
                         LayerMask mask, QueryTriggers triggers, const std::vector<RaycastHit>& hits, int i) {
    Reference reference(world, mask, triggers);
    btVector3 boxHalf = physics_detail::ToBt(half);
    btBoxShape box(boxHalf);
    box.setMargin(std::min(0.04f, 0.5f * std::min({boxHalf.x(), boxHalf.y(), boxHalf.z()})));
    btTransform from(physics_detail::ToBt(glm::normalize(orientation)), physics_detail::ToBt(center));
    Vector3 travel = Math::Normalized(direction) * length;  // as the query makes it
    btTransform to(from.getRotation(), physics_detail::ToBt(center + travel));
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(from);
    AllContacts contacts(reference);
    world.Bullet().contactTest(&probe, contacts);
    AllSweepHits sweep(reference, length);
    world.Bullet().convexSweepTest(&box, from, to, sweep, 0);

    ASSERT_EQ(hits.size(), reference.hits.size()) << "sweep " << i;
    for (const Found& expected : reference.hits) {
        auto same = std::find_if(hits.begin(), hits.end(),
                                 [&](const RaycastHit& hit) { return hit.collider == expected.collider; });
        ASSERT_NE(same, hits.end()) << "sweep " << i << ": " << expected.collider->GetGameObject().Name();
        EXPECT_EQ(same->distance, expected.distance) << "sweep " << i;
        EXPECT_EQ(same->point, expected.point) << "sweep " << i;
    }
}

TEST_F(PhysicsTest, BoxSweepsMeetWhatBulletsTestsOnEveryObjectMeet) {
    for (int i = 0; i < 90; ++i)
        CrowdMember(i, 24);
    Steps(2);

    PhysicsWorld& world = *PhysicsWorld::Current();
    const LayerMask masks[] = {LayerMask::Layer(3), LayerMask::Layer(4),
                               LayerMask::Layer(3) | LayerMask::Layer(4)};
    std::vector<RaycastHit> hits;
    int met = 0, several = 0;
    for (int i = 0; i < 240; ++i) {
        float t = static_cast<float>(i);
        LayerMask mask = masks[i % 3];
        QueryTriggers triggers = i % 2 == 0 ? QueryTriggers::Collide : QueryTriggers::Ignore;
        Vector3 center{std::fmod(t * 5.1f, 26.0f) - 13, 0.5f + std::fmod(t * 0.7f, 4.0f),
                       std::fmod(t * 3.3f, 26.0f) - 13};
        Vector3 direction = Math::Normalized(Vector3{std::cos(t), 0.2f * std::sin(t * 0.3f), std::sin(t)});
        Vector3 half{0.2f + 0.1f * static_cast<float>(i % 5), 0.3f + 0.5f * static_cast<float>(i % 3),
                     0.2f + 0.2f * static_cast<float>(i % 4)};
        // Turned along the direction of travel (as the aim line's sweep is) or any which way.
        Quaternion orientation =
            i % 2 == 0 ? Math::LookRotation(direction) : Math::Euler(23.0f * t, 41.0f * t, 13.0f * t);
        float length = 4 + std::fmod(t * 1.7f, 16.0f);

        Physics::BoxCastAll(center, half, direction, hits, orientation, length, mask, triggers);

        ExpectBulletsAnswer(world, center, half, direction, orientation, length, mask, triggers, hits, i);
        if (HasFailure())
            return;
        met += hits.empty() ? 0 : 1;
        several += hits.size() >= 2 ? 1 : 0;
    }
    EXPECT_GT(met, 80);
    EXPECT_GT(several, 20) << several;
}

// A ball is left out by its own radius, so the slack for rounding is all that keeps one the sweep
// grazes: a ball (free, or a body's) that the swept box cuts into by half a millimetre is met, as
// Bullet's tests meet it, and one a centimetre clear is not.
TEST_F(PhysicsTest, ABoxSweepGrazingAShapeMeetsItAsBulletDoes) {
    struct Target {
        const char* name;
        float gap;  // between the swept box's side and the ball; below 0 they overlap
        bool onBody;
    };
    const Target targets[] = {{"BallTouching", -0.0005f, false},
                              {"BallClear", 0.01f, false},
                              {"BallOverlapping", -0.01f, false},
                              {"ChildBallTouching", -0.0005f, true},
                              {"ChildBallClear", 0.01f, true}};
    std::vector<GameObject*> balls;
    for (size_t k = 0; k < std::size(targets); ++k) {
        // One ball of radius 0.5 at z = 6 per lane, each lane 10 apart along x.
        float x = 10.0f * static_cast<float>(k);
        GameObject* ball = NewObject(targets[k].name);
        ball->GetTransform().SetPosition({x + 1.0f + targets[k].gap, 0, 6});
        ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
        if (targets[k].onBody)
            ball->AddComponent<Rigidbody>()->SetIsKinematic(true);
        ball->SetLayer(3);
        balls.push_back(ball);
    }
    Steps(1);
    PhysicsWorld& world = *PhysicsWorld::Current();
    std::vector<RaycastHit> hits;
    int touched = 0;
    for (size_t k = 0; k < std::size(targets); ++k) {
        // A box 1 wide swept along +z past the ball, its side 0.5 from its centre line.
        Vector3 center{10.0f * static_cast<float>(k), 0, 0};
        Physics::BoxCastAll(center, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, hits, Math::LookRotation({0, 0, 1}), 12,
                            LayerMask::Layer(3));
        SCOPED_TRACE(targets[k].name);
        ExpectBulletsAnswer(world, center, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, Math::LookRotation({0, 0, 1}), 12,
                            LayerMask::Layer(3), QueryTriggers::Collide, hits, static_cast<int>(k));
        touched += hits.empty() ? 0 : 1;
        EXPECT_EQ(hits.empty(), targets[k].gap > 0);
    }
    EXPECT_EQ(touched, 3);
}

}  // namespace
