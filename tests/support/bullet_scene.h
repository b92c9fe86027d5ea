#pragma once
/// A bare Bullet world of a few shapes and bodies, for the tests and benchmarks that step the engine's
/// dynamics world (OrderedDynamicsWorld) beside Bullet's own.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

struct BulletScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;  // the caller makes it
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletScene() = default;
    BulletScene(const BulletScene&) = delete;
    BulletScene& operator=(const BulletScene&) = delete;
    ~BulletScene() {
        for (auto& body : bodies)
            world->removeRigidBody(body.get());
    }

    /// A body of `shape` at `at` (static with mass 0); its user index counts the bodies from 1.
    btRigidBody& Add(btCollisionShape& shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody& body = *bodies.back();
        body.setUserIndex(static_cast<int>(bodies.size()));
        world->addRigidBody(&body);
        return body;
    }
};
