// The inline solver loop ends every step bit for bit where Bullet's own solver does: the same
// scenes are stepped once with each, and every body's pose and velocities must agree to the bit
// after every step, for each solver mode the game could set (the ones it does not inline must fall
// back to Bullet's loop).

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/inline_row_solver.h"

namespace {

using physics_detail::InlineRowSolver;

constexpr float STEP = 0.02f;
constexpr int STEPS = 300;  // long enough to fall, pile up, slide, swing on the limits and settle

enum class SceneKind { Pile, Chain };

// A floor with a ramp, and either a pile of boxes, balls and capsules (some sliding down the ramp,
// some resting, a bouncing ball, a rolling one with rolling friction, bodies with frozen and scaled axes, a
// kinematic pusher) or ragdoll-like chains of cone-twist joints with limits and fixed joints (one
// of which breaks) falling onto the floor.
struct Scene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    btBoxShape rampShape{btVector3(4, 0.25f, 3)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape limbShape{btVector3(0.15f, 0.4f, 0.15f)};
    btSphereShape ballShape{0.4f};
    btCapsuleShape capsuleShape{0.3f, 0.8f};
    btCompoundShape compoundShape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    btRigidBody* pusher = nullptr;

    Scene(SceneKind kind, bool inlineRows, int solverMode, float residualThreshold = 0) {
        if (inlineRows)
            solver = std::make_unique<InlineRowSolver>();
        else
            solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world =
            std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &configuration);
        world->getSolverInfo().m_solverMode = solverMode;
        world->getSolverInfo().m_leastSquaresResidualThreshold = residualThreshold;
        btTransform child = btTransform::getIdentity();
        child.setOrigin(btVector3(0.6f, 0, 0));
        compoundShape.addChildShape(child, &boxShape);
        child.setOrigin(btVector3(-0.5f, 0.2f, 0));
        compoundShape.addChildShape(child, &ballShape);

        Add(floorShape, 0, btVector3(0, -0.5f, 0)).setFriction(0.8f);
        btTransform ramp = btTransform::getIdentity();
        ramp.setOrigin(btVector3(6, 1.5f, 0));
        ramp.setRotation(btQuaternion(btVector3(0, 0, 1), 0.35f));
        Add(rampShape, 0, ramp).setFriction(0.3f);
        if (kind == SceneKind::Pile)
            BuildPile();
        else
            BuildChains();
    }

    void BuildPile() {
        for (int i = 0; i < 24; ++i) {
            btVector3 at((i % 4) * 1.1f - 1.6f + 0.07f * (i / 4), 0.5f + (i / 4) * 1.02f, 0.05f * (i % 3));
            btCollisionShape& shape = i % 6 == 5   ? static_cast<btCollisionShape&>(capsuleShape)
                                      : i % 3 == 2 ? static_cast<btCollisionShape&>(ballShape)
                                                   : boxShape;
            btRigidBody& body = Add(shape, 1 + 0.25f * (i % 5), at);
            body.setFriction(0.2f + 0.15f * (i % 5));
            if (i % 7 == 3)
                body.setFlags(body.getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        }
        for (int i = 0; i < 3; ++i) {  // sliding down the ramp, at different friction
            btTransform at = btTransform::getIdentity();
            at.setOrigin(btVector3(4.5f + 1.2f * i, 2.6f + 0.45f * i, -1.5f + 1.5f * i));
            at.setRotation(btQuaternion(btVector3(0, 0, 1), 0.35f));
            Add(boxShape, 2, at).setFriction(0.05f + 0.2f * i);
        }
        btRigidBody& bouncer = Add(ballShape, 1, btVector3(-5, 4, 2));
        bouncer.setRestitution(0.8f);
        bodies[0]->setRestitution(0.5f);
        btRigidBody& roller = Add(ballShape, 1, btVector3(-4, 0.4f, -3));
        roller.setLinearVelocity(btVector3(3, 0, 1));
        roller.setRollingFriction(0.05f);
        roller.setSpinningFriction(0.02f);
        btRigidBody& locked = Add(compoundShape, 3, btVector3(1, 7, 0.5f));
        locked.setLinearFactor(btVector3(1, 1, 0));
        locked.setAngularFactor(btVector3(0, 0, 1));
        btRigidBody& damped = Add(boxShape, 1.5f, btVector3(0.4f, 9, -0.3f));
        damped.setLinearFactor(btVector3(0.7f, 1, 0.9f));
        damped.setAngularFactor(btVector3(0.5f, 0.8f, 0.3f));
        pusher = &Add(boxShape, 0, btVector3(-6, 0.5f, 0.3f));
        pusher->setCollisionFlags(pusher->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        pusher->setActivationState(DISABLE_DEACTIVATION);
    }

    void BuildChains() {
        for (int chain = 0; chain < 3; ++chain) {
            float x = chain * 2.0f - 2;
            btRigidBody* previous = nullptr;
            for (int link = 0; link < 5; ++link) {
                btTransform at = btTransform::getIdentity();
                at.setOrigin(btVector3(x + 0.1f * link, 5 - 0.85f * link, 0.2f * chain));
                at.setRotation(btQuaternion(btVector3(1, 0, 0), 0.3f * (link - 2)));
                btRigidBody& body = Add(limbShape, 1, at);
                body.setFlags(body.getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
                body.setDamping(0.05f, 0.1f);
                if (previous) {
                    btTransform frameA = btTransform::getIdentity();
                    frameA.setOrigin(btVector3(0, -0.42f, 0));
                    btTransform frameB =
                        body.getWorldTransform().inverse() * previous->getWorldTransform() * frameA;
                    if (link == 3 && chain == 1) {
                        joints.push_back(
                            std::make_unique<btFixedConstraint>(*previous, body, frameA, frameB));
                    } else {
                        auto cone = std::make_unique<btConeTwistConstraint>(*previous, body, frameA, frameB);
                        cone->setLimit(0.4f + 0.1f * link, 0.3f, 0.2f + 0.05f * chain);
                        joints.push_back(std::move(cone));
                    }
                    if (link == 4 && chain == 2)
                        joints.back()->setBreakingImpulseThreshold(0.5f);
                    world->addConstraint(joints.back().get(), true);
                }
                previous = &body;
            }
        }
        for (int i = 0; i < 4; ++i)
            Add(boxShape, 1, btVector3(i * 1.3f - 2, 0.5f, 1.5f));
    }

    btRigidBody& Add(btCollisionShape& shape, float mass, const btVector3& at) {
        btTransform pose = btTransform::getIdentity();
        pose.setOrigin(at);
        return Add(shape, mass, pose);
    }

    btRigidBody& Add(btCollisionShape& shape, float mass, const btTransform& pose) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform = pose;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world->addRigidBody(bodies.back().get());
        return *bodies.back();
    }

    void Step(int step) {
        if (pusher) {
            btTransform at = pusher->getWorldTransform();
            at.setOrigin(btVector3(-6 + std::min(step * STEP, 3.0f) * 2.5f, 0.5f, 0.3f));
            pusher->setWorldTransform(at);
        }
        world->stepSimulation(STEP, 0, STEP);
    }

    ~Scene() {
        for (auto& joint : joints)
            world->removeConstraint(joint.get());
        for (auto& body : bodies)
            world->removeRigidBody(body.get());
    }
};

bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

// The first body whose state differs (the body count where the solvers' residuals differ), or -1.
int FirstDifferent(const Scene& a, const Scene& b) {
    for (size_t i = 0; i < a.bodies.size(); ++i) {
        const btRigidBody& x = *a.bodies[i];
        const btRigidBody& y = *b.bodies[i];
        const btTransform& p = x.getWorldTransform();
        const btTransform& q = y.getWorldTransform();
        bool same = SameBits(p.getOrigin(), q.getOrigin()) && SameBits(p.getBasis()[0], q.getBasis()[0]) &&
                    SameBits(p.getBasis()[1], q.getBasis()[1]) &&
                    SameBits(p.getBasis()[2], q.getBasis()[2]) &&
                    SameBits(x.getLinearVelocity(), y.getLinearVelocity()) &&
                    SameBits(x.getAngularVelocity(), y.getAngularVelocity()) &&
                    x.getActivationState() == y.getActivationState();
        if (!same)
            return static_cast<int>(i);
    }
    // The residual of the last solved island, which decides when the iterations stop.
    const btSolverAnalyticsData& p = a.solver->m_analyticsData;
    const btSolverAnalyticsData& q = b.solver->m_analyticsData;
    if (p.m_numIterationsUsed != q.m_numIterationsUsed ||
        std::memcmp(&p.m_remainingLeastSquaresResidual, &q.m_remainingLeastSquaresResidual,
                    sizeof p.m_remainingLeastSquaresResidual) != 0)
        return static_cast<int>(a.bodies.size());
    return -1;
}

struct Case {
    const char* name;
    SceneKind scene;
    int solverMode;
    float residualThreshold;  // the iterations stop early below it
    bool inlined;             // whether the inline loop runs in this mode
};

const int DEFAULT_MODE = btContactSolverInfo().m_solverMode;

const Case CASES[] = {
    {"pile", SceneKind::Pile, DEFAULT_MODE, 0, true},
    {"chains", SceneKind::Chain, DEFAULT_MODE, 0, true},
    {"pile, stopping at a small residual", SceneKind::Pile, DEFAULT_MODE, 1e-4f, true},
    {"chains, stopping at a small residual", SceneKind::Chain, DEFAULT_MODE, 1e-4f, true},
    {"pile, two friction directions", SceneKind::Pile,
     DEFAULT_MODE | SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING, 0, true},
    {"chains, no warm start", SceneKind::Chain, SOLVER_SIMD, 0, true},
    {"pile, interleaved", SceneKind::Pile, DEFAULT_MODE | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS,
     0, false},
    {"chains, random order", SceneKind::Chain, DEFAULT_MODE | SOLVER_RANDMIZE_ORDER, 0, false},
};

TEST(InlineRowSolverTest, EveryStepEndsBitForBitAsBulletsSolver) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Scene bullet(c.scene, false, c.solverMode, c.residualThreshold);
        Scene ours(c.scene, true, c.solverMode, c.residualThreshold);
        EXPECT_EQ(static_cast<InlineRowSolver&>(*ours.solver).Inlines(ours.world->getSolverInfo()),
                  c.inlined);
        bool moved = false, touched = false;
        for (int step = 0; step < STEPS; ++step) {
            bullet.Step(step);
            ours.Step(step);
            int different = FirstDifferent(bullet, ours);
            ASSERT_EQ(different, -1) << "body " << different << " after step " << step;
            for (auto& body : bullet.bodies)
                moved = moved || body->getLinearVelocity().length2() > 0.01f;
            touched = touched || bullet.dispatcher.getNumManifolds() > 10;
        }
        // The scene did what it is for: bodies moved and touched.
        EXPECT_TRUE(moved);
        EXPECT_TRUE(touched);
    }
}

TEST(InlineRowSolverTest, LeavesOtherRowFunctionsToBullet) {
    // A contact row function that applies nothing lets the pile sink through the floor; were the
    // inline loop to run regardless, the contacts would hold it up. The first step sets Bullet's
    // functions for the mode, so the replacement comes after it.
    auto nothing = [](btSolverBody&, btSolverBody&, const btSolverConstraint&) { return btScalar(0); };
    Scene bullet(SceneKind::Pile, false, DEFAULT_MODE);
    Scene ours(SceneKind::Pile, true, DEFAULT_MODE);
    bullet.Step(0);
    ours.Step(0);
    bullet.solver->setConstraintRowSolverLowerLimit(nothing);
    ours.solver->setConstraintRowSolverLowerLimit(nothing);
    EXPECT_FALSE(static_cast<InlineRowSolver&>(*ours.solver).Inlines(ours.world->getSolverInfo()));
    for (int step = 1; step < 100; ++step) {
        bullet.Step(step);
        ours.Step(step);
        int different = FirstDifferent(bullet, ours);
        ASSERT_EQ(different, -1) << "body " << different << " after step " << step;
    }
    EXPECT_LT(ours.bodies[2]->getWorldTransform().getOrigin().y(), -1.0f);
}

}  // namespace
