// What the physics world's fixed step order costs: the same Bullet scene (a floor and a pile of 60
// crates and balls that never sleep, a few hundred contacts) stepped by Bullet's own dynamics world
// (arg 0) and by the engine's OrderedDynamicsWorld (arg 1), which joins islands by present bounds
// and sorts the contact manifolds by stable ids before the solver sees them. PileSolverStep steps the
// ordered world with Bullet's own solver (arg 0) and with InlineRowSolver (arg 1), which solves the
// same rows with the same arithmetic inline.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics/inline_row_solver.h"
#include "engine/physics/ordered_dynamics_world.h"
#include "heap_counter.h"

namespace {

constexpr int CRATES = 60;
constexpr float STEP = 0.02f;

struct Scene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    btBoxShape crateShape{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ballShape{0.4f};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit Scene(bool ordered, bool inlineRows = false) {
        if (inlineRows)
            solver = std::make_unique<physics_detail::InlineRowSolver>();
        else
            solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        if (ordered) {
            world = std::make_unique<physics_detail::OrderedDynamicsWorld>(
                &dispatcher, &broadphase, solver.get(), &configuration, [](const btCollisionObject* object) {
                    return static_cast<uint64_t>(object->getUserIndex());
                });
        } else {
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(),
                                                              &configuration);
        }
        Add(floorShape, 0, btVector3(0, -0.5f, 0));
        for (int i = 0; i < CRATES; ++i) {
            // Five leaning stacks of twelve, every third body a ball.
            btVector3 at((i % 5) * 1.6f - 3.2f + 0.05f * (i / 5), 0.5f + (i / 5) * 1.02f, 0.03f * (i % 7));
            btRigidBody& body =
                Add(i % 3 == 2 ? static_cast<btCollisionShape&>(ballShape) : crateShape, 1, at);
            body.forceActivationState(DISABLE_DEACTIVATION);
        }
    }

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

    ~Scene() {
        for (auto& body : bodies)
            world->removeRigidBody(body.get());
    }
};

void Run(benchmark::State& state, Scene& scene) {
    for (int step = 0; step < 100; ++step)  // the stacks fall over and the pools grow
        scene.world->stepSimulation(STEP, 0, STEP);
    HeapCounter::Reset();
    int steps = 0;
    for (auto _ : state) {
        scene.world->stepSimulation(STEP, 0, STEP);
        ++steps;
    }
    state.counters["manifolds"] = scene.dispatcher.getNumManifolds();
    state.counters["allocs_per_step"] = static_cast<double>(HeapCounter::Count()) / std::max(steps, 1);
}

void PileStep(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    Run(state, scene);
}

void PileSolverStep(benchmark::State& state) {
    Scene scene(true, state.range(0) != 0);
    Run(state, scene);
}

BENCHMARK(PileStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PileSolverStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
