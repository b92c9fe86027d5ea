// What the physics world's fixed step order costs: the same Bullet scene (a floor and a pile of 60
// crates and balls that never sleep, a few hundred contacts) stepped by Bullet's own dynamics world
// (arg 0) and by the engine's OrderedDynamicsWorld (arg 1), which joins islands by present bounds
// and sorts the contact manifolds by stable ids before the solver sees them. RestingPileStep lets
// the pile settle and fall asleep first: Bullet still damps and predicts every sleeping body each
// step, the engine's world only the bodies that move. PileSolverStep steps the ordered world with
// Bullet's own solver (arg 0) and with InlineRowSolver (arg 1), which solves the same rows with the
// same arithmetic inline.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bullet_scene.h"
#include "engine/physics/inline_row_solver.h"
#include "engine/physics/ordered_dynamics_world.h"
#include "heap_counter.h"

namespace {

constexpr int CRATES = 60;
constexpr float STEP = 0.02f;

// The shapes and the row solver come before the scene, so the world lets go of them before they go.
struct Shapes {
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    btBoxShape crateShape{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ballShape{0.4f};
    physics_detail::InlineRowSolver inlineRowSolver;
};

struct Scene : Shapes, BulletScene {
    std::vector<std::unique_ptr<physics_detail::MotionPrediction>> predictions;

    Scene(bool ordered, bool sleeps = false, bool inlineRows = false) {
        btConstraintSolver* rows = inlineRows ? static_cast<btConstraintSolver*>(&inlineRowSolver) : &solver;
        if (ordered) {
            world = std::make_unique<physics_detail::OrderedDynamicsWorld>(
                &dispatcher, &broadphase, rows, &configuration,
                [](const btCollisionObject* object) { return static_cast<uint64_t>(object->getUserIndex()); },
                nullptr,
                [](btCollisionObject* object) {
                    return static_cast<physics_detail::MotionPrediction*>(object->getUserPointer());
                });
        } else {
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, rows, &configuration);
        }
        Add(floorShape, 0, btVector3(0, -0.5f, 0));
        for (int i = 0; i < CRATES; ++i) {
            // Five leaning stacks of twelve, every third body a ball.
            btVector3 at((i % 5) * 1.6f - 3.2f + 0.05f * (i / 5), 0.5f + (i / 5) * 1.02f, 0.03f * (i % 7));
            btRigidBody& body =
                Add(i % 3 == 2 ? static_cast<btCollisionShape&>(ballShape) : crateShape, 1, at);
            if (!sleeps)
                body.forceActivationState(DISABLE_DEACTIVATION);
            predictions.push_back(std::make_unique<physics_detail::MotionPrediction>());
            body.setUserPointer(predictions.back().get());
        }
    }

    void Step() { world->stepSimulation(STEP, 0, STEP); }
};

// Steps the scene `warmup` times, then once per benchmark iteration, counting the heap
// allocations of the measured steps.
void MeasureSteps(benchmark::State& state, Scene& scene, int warmup) {
    for (int step = 0; step < warmup; ++step)
        scene.Step();
    HeapCounter::Reset();
    int steps = 0;
    for (auto _ : state) {
        scene.Step();
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(HeapCounter::Count()) / std::max(steps, 1);
}

void PileStep(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    MeasureSteps(state, scene, 100);  // the stacks fall over and the pools grow
    state.counters["manifolds"] = scene.dispatcher.getNumManifolds();
}
BENCHMARK(PileStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PileSolverStep(benchmark::State& state) {
    Scene scene(true, false, state.range(0) != 0);
    MeasureSteps(state, scene, 100);
}
BENCHMARK(PileSolverStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void RestingPileStep(benchmark::State& state) {
    Scene scene(state.range(0) != 0, true);
    MeasureSteps(state, scene, 600);  // the stacks fall over, settle and go to sleep
    int asleep = 0;
    for (const auto& body : scene.bodies)
        asleep += body->getActivationState() == ISLAND_SLEEPING;
    state.counters["asleep"] = asleep;
}
BENCHMARK(RestingPileStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
