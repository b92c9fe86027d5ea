// The engine's dynamics world leaves out work of Bullet's that cannot change anything (damping a
// body that stands still, predicting it again to the pose it already holds, predictions nothing
// reads) and works damping's powers out once for a body's damping and step. Stepped beside
// Bullet's own world, bodies that fall, rest, fall asleep, change their damping and are moved by
// code while asleep, or woken by a kinematic pusher, must end every step bit for bit where Bullet's
// own world puts them; the world's own island pass puts the same bodies to sleep and wakes them.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bullet_scene.h"
#include "engine/physics/ordered_dynamics_world.h"

namespace {

using physics_detail::MotionPrediction;
using physics_detail::OrderedDynamicsWorld;

constexpr float STEP = 0.02f;

bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

bool SameBits(const btTransform& a, const btTransform& b) {
    return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis()[0], b.getBasis()[0]) &&
           SameBits(a.getBasis()[1], b.getBasis()[1]) && SameBits(a.getBasis()[2], b.getBasis()[2]);
}

// Where the engine's world keeps each body's last still prediction: in the body's user pointer.
MotionPrediction* PredictionOf(btCollisionObject* object) {
    return static_cast<MotionPrediction*>(object->getUserPointer());
}

struct Shapes {
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    btBoxShape crateShape{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ballShape{0.4f};
    std::vector<std::unique_ptr<MotionPrediction>> predictions;
};

struct World : Shapes, BulletScene {
    explicit World(bool ordered) {
        if (ordered) {
            world = std::make_unique<OrderedDynamicsWorld>(
                &dispatcher, &broadphase, &solver, &configuration,
                [](const btCollisionObject* object) { return static_cast<uint64_t>(object->getUserIndex()); },
                nullptr, &PredictionOf);
        } else {
            world =
                std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
        }
        Body(floorShape, 0, btVector3(0, -0.5f, 0));
        Body(crateShape, 1, btVector3(-3, 0.5f, 0));  // rests on the floor, soon asleep
        Body(ballShape, 1, btVector3(3, 2, 0.5f));    // falls and sleeps
        Body(crateShape, 2, btVector3(0, 0.52f, 4))   // turned, settles onto a face
            .getWorldTransform()
            .setRotation(btQuaternion(btVector3(0, 0, 1), 0.3f));
        for (auto& body : bodies)
            body->setDamping(0.1f, 0.2f);
        // A kinematic crate, later put down into a ball that floats asleep (it has no gravity and
        // touches nothing else, so the solver's order of contacts does not come in).
        btRigidBody& pusher = Body(crateShape, 0, btVector3(12, 0.5f, 0.5f));
        pusher.setCollisionFlags(pusher.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        pusher.forceActivationState(DISABLE_DEACTIVATION);
        btRigidBody& floater = Body(ballShape, 1, btVector3(-6, 3, 0));
        floater.setFlags(floater.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        floater.setGravity(btVector3(0, 0, 0));
    }

    btRigidBody& Body(btCollisionShape& shape, float mass, const btVector3& at) {
        btRigidBody& body = Add(shape, mass, at);
        predictions.push_back(std::make_unique<MotionPrediction>());
        body.setUserPointer(predictions.back().get());
        return body;
    }

    void Step() { world->stepSimulation(STEP, 0, STEP); }
};

void ExpectSame(World& bullet, World& ours, int step) {
    for (size_t i = 1; i < bullet.bodies.size(); ++i) {
        const btRigidBody& a = *bullet.bodies[i];
        const btRigidBody& b = *ours.bodies[i];
        SCOPED_TRACE(testing::Message() << "body " << i << " after step " << step);
        EXPECT_TRUE(SameBits(a.getWorldTransform(), b.getWorldTransform()));
        EXPECT_TRUE(SameBits(a.getInterpolationWorldTransform(), b.getInterpolationWorldTransform()));
        EXPECT_TRUE(SameBits(a.getLinearVelocity(), b.getLinearVelocity()));
        EXPECT_TRUE(SameBits(a.getAngularVelocity(), b.getAngularVelocity()));
        EXPECT_EQ(a.getActivationState(), b.getActivationState());
    }
}

TEST(BulletParityTest, RestingSleepingAndMovedBodiesStepAsInBulletsOwnWorld) {
    World bullet(false), ours(true);
    // What code does to the bodies of both worlds at a step, before it: moves a sleeping one without
    // waking it, wakes it, puts a still body somewhere else, overwrites a prediction.
    auto act = [](World& w, int step) {
        btRigidBody& crate = *w.bodies[1];
        btRigidBody& ball = *w.bodies[2];
        btRigidBody& turned = *w.bodies[3];
        if (step == 15)
            turned.setDamping(0.4f, 0.5f);  // while it falls
        if (step == 200)
            crate.getWorldTransform().getOrigin() += btVector3(0.25f, 0, 0);  // asleep, not woken
        if (step == 230)
            crate.activate(true);
        if (step == 260) {
            ball.setWorldTransform(btTransform(btQuaternion(btVector3(1, 0, 0), 0.5f), btVector3(3, 3, 0)));
            ball.setInterpolationWorldTransform(ball.getWorldTransform());
            ball.setLinearVelocity(btVector3(0, 0, 0));
            ball.setAngularVelocity(btVector3(0, 0, 0));
            ball.activate(true);
        }
        if (step == 300)
            turned.setInterpolationWorldTransform(btTransform::getIdentity());
        if (step == 440) {
            // Well into the ball, so the broadphase pairs them at once, however it padded the
            // ball's bounds; no move to derive a speed from.
            btTransform pose(btQuaternion::getIdentity(), btVector3(-5.4f, 3, 0));
            w.bodies[4]->setWorldTransform(pose);
            w.bodies[4]->setInterpolationWorldTransform(pose);
        }
        if (step >= 320 && step < 330) {
            // Held in place by code: the same pose and no velocity, step after step, awake.
            crate.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-3, 1.5f, 0)));
            crate.setLinearVelocity(btVector3(0, 0, 0));
            crate.setAngularVelocity(btVector3(0, 0, 0));
        }
    };
    int asleep = 0;
    bool ballSleptBeforePush = false;
    for (int step = 0; step < 480; ++step) {
        act(bullet, step);
        act(ours, step);
        bullet.Step();
        ours.Step();
        ExpectSame(bullet, ours, step);
        if (bullet.bodies[1]->getActivationState() == ISLAND_SLEEPING)
            ++asleep;
        if (step == 439)
            ballSleptBeforePush = bullet.bodies[5]->getActivationState() == ISLAND_SLEEPING;
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(asleep, 50);  // the scene did put a body to sleep, so the still path ran
    EXPECT_TRUE(ballSleptBeforePush);
    EXPECT_NE(bullet.bodies[5]->getActivationState(), ISLAND_SLEEPING);  // the pusher woke it
}

}  // namespace
