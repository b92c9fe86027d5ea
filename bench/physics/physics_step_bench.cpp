// One physics step of a level-sized scene: 100 bodies (crates, balls and capsule "bots" with the
// game's rotation locks) driven across a static triangle-mesh level with 60 trigger zones, every
// body carrying a component that receives the contact hooks. Also the floor probe that every
// item's line caster casts each frame, alone and in a frame where the bots moved, and the sweep of
// a held item's aim line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "heap_counter.h"
#include "platform/physics.h"

namespace {

constexpr int BODIES = 100;
constexpr int TRIGGERS = 60;
constexpr int GRID = 48;      // quads per side of the level mesh
constexpr float CELL = 1.0f;  // metres per quad
constexpr float STEP = 0.02f;

class HookCounter : public Component {
    LK_COMPONENT(HookCounter)
public:
    void OnCollisionEnter(const Collision&) override { ++events; }
    void OnTriggerEnter(Collider&) override { ++events; }
    void OnTriggerStay(Collider&) override { ++events; }
    void OnTriggerExit(Collider&) override { ++events; }
    long events = 0;
};
LK_REGISTER_COMPONENT(HookCounter, "HookCounter")
void HookCounter::Reflect(Reflector<HookCounter>&) {}

float Height(float x, float z) {
    return 0.3f * std::sin(x * 0.35f) * std::cos(z * 0.27f);
}

void BuildLevel(bool triggers) {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    float half = GRID * CELL * 0.5f;
    for (int z = 0; z <= GRID; ++z) {
        for (int x = 0; x <= GRID; ++x) {
            float px = x * CELL - half, pz = z * CELL - half;
            vertices.emplace_back(px, Height(px, pz), pz);
        }
    }
    for (int z = 0; z < GRID; ++z) {
        for (int x = 0; x < GRID; ++x) {
            int a = z * (GRID + 1) + x, b = a + 1, c = a + GRID + 1, d = c + 1;
            indices.insert(indices.end(), {a, c, d, a, d, b});
        }
    }
    GameObject* level = GameObject::Create("Level");
    level->SetLayer(7);
    level->AddComponent<MeshCollider>()->SetTriangles(std::move(vertices), std::move(indices));
    // Walls around the edge keep the bodies on the level.
    const Vector3 walls[4][2] = {{{half, 1, 0}, {1, 4, 2 * half}},
                                 {{-half, 1, 0}, {1, 4, 2 * half}},
                                 {{0, 1, half}, {2 * half, 4, 1}},
                                 {{0, 1, -half}, {2 * half, 4, 1}}};
    for (const auto& wall : walls) {
        GameObject* object = GameObject::Create("Wall");
        object->SetLayer(7);
        object->GetTransform().SetPosition(wall[0]);
        object->AddComponent<BoxCollider>()->SetSize(wall[1]);
    }
    for (int i = 0; triggers && i < TRIGGERS; ++i) {
        GameObject* zone = GameObject::Create("Zone");
        zone->SetLayer(15);
        float x = std::fmod(i * 7.3f, GRID * CELL - 6) - half + 3,
              z = std::fmod(i * 11.9f, GRID * CELL - 6) - half + 3;
        zone->GetTransform().SetPosition({x, 1, z});
        auto* box = zone->AddComponent<BoxCollider>();
        box->SetSize({3, 2, 3});
        box->SetIsTrigger(true);
    }
}

std::vector<Rigidbody*> BuildBodies(bool triggers) {
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < BODIES; ++i) {
        GameObject* object = GameObject::Create("Body");
        float x = static_cast<float>(i % 10) * 4 - 18, z = static_cast<float>(i / 10) * 4 - 18;
        object->GetTransform().SetPosition({x, 1.5f, z});
        object->AddComponent<HookCounter>();
        Rigidbody* rb = object->AddComponent<Rigidbody>();
        switch (i % 3) {
            case 0:  // a crate, as the game's items: rotation locked
                object->SetLayer(10);
                object->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
                rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
                rb->SetMass(100);
                break;
            case 1:  // a ball, free to roll
                object->SetLayer(10);
                object->AddComponent<SphereCollider>()->SetRadius(0.4f);
                break;
            default: {  // a bot: a capsule with a trigger child
                object->SetLayer(13);
                auto* capsule = object->AddComponent<CapsuleCollider>();
                capsule->SetRadius(0.35f);
                capsule->SetHeight(1.6f);
                rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
                if (!triggers)
                    break;
                GameObject* reach = GameObject::Create("Reach", &object->GetTransform());
                reach->GetTransform().SetLocalPosition({0, 0, 0.8f});
                auto* sphere = reach->AddComponent<SphereCollider>();
                sphere->SetRadius(0.6f);
                sphere->SetIsTrigger(true);
                break;
            }
        }
        bodies.push_back(rb);
    }
    return bodies;
}

// The engine on the level with its triggers and bodies, after 50 steps: the bodies at rest.
std::vector<Rigidbody*> StartSettledLevel() {
    EngineConfig config;
    config.assetsDir = LK_DEFAULT_ASSETS_DIR;
    Engine::Init(config);
    BuildLevel(true);
    std::vector<Rigidbody*> bodies = BuildBodies(true);
    for (int step = 0; step < 50; ++step)
        physics_detail::PhysicsWorld::Current()->Step(STEP);
    return bodies;
}

// What the game's FixedUpdate hooks do: every body is driven along a slowly turning heading.
void Drive(std::vector<Rigidbody*>& bodies, int step) {
    for (size_t i = 0; i < bodies.size(); ++i) {
        float angle = static_cast<float>(i) * 0.7f + static_cast<float>(step) * 0.01f;
        Vector3 v = bodies[i]->Velocity();
        bodies[i]->SetVelocity({3 * std::cos(angle), v.y, 3 * std::sin(angle)});
    }
}

void PhysicsStep100BodiesOnALevelWith60Triggers(benchmark::State& state) {
    EngineConfig config;
    config.assetsDir = LK_DEFAULT_ASSETS_DIR;
    Engine::Init(config);
    bool triggers = state.range(0) != 0;
    BuildLevel(triggers);
    std::vector<Rigidbody*> bodies = BuildBodies(triggers);
    auto* world = physics_detail::PhysicsWorld::Current();
    int step = 0;
    for (; step < 300; ++step) {  // settle and warm every pool and vector
        Drive(bodies, step);
        world->Step(STEP);
    }
    HeapCounter::Reset();
    int measured = 0;
    for (auto _ : state) {
        Drive(bodies, step++);
        world->Step(STEP);
        ++measured;
    }
    state.counters["allocs_per_step"] = static_cast<double>(HeapCounter::Count()) / std::max(measured, 1);
    long events = 0;
    for (Rigidbody* rb : bodies)
        events += rb->GetComponent<HookCounter>()->events;
    state.counters["hooks_per_step"] = static_cast<double>(events) / std::max(step, 1);
    Engine::Shutdown();
}
// Arg 1: the scene as described; arg 0: the same bodies and level without any trigger, for comparison.
BENCHMARK(PhysicsStep100BodiesOnALevelWith60Triggers)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void FloorProbeRaycastAll(benchmark::State& state) {
    std::vector<Rigidbody*> bodies = StartSettledLevel();
    std::vector<RaycastHit> hits;
    hits.reserve(16);
    HeapCounter::Reset();
    int casts = 0;
    for (auto _ : state) {
        Vector3 origin = bodies[static_cast<size_t>(casts % BODIES)]->Position() + Vector3(0, 0.1f, 0);
        Physics::RaycastAll(origin, {0, -1, 0}, hits, 15, LayerMask::Layer(7));
        benchmark::DoNotOptimize(hits.data());
        ++casts;
    }
    state.counters["allocs_per_cast"] = static_cast<double>(HeapCounter::Count()) / std::max(casts, 1);
    Engine::Shutdown();
}
BENCHMARK(FloorProbeRaycastAll)->Unit(benchmark::kMicrosecond);

// One game frame between physics steps as a level has it: the bots (kinematic here, as when they
// follow the character) are moved by code, then every crate and ball probes the floor below it.
// The first probe pushes the moved bodies and their trigger children to Bullet.
void FloorProbesAfterBotsMoved(benchmark::State& state) {
    EngineConfig config;
    config.assetsDir = LK_DEFAULT_ASSETS_DIR;
    Engine::Init(config);
    BuildLevel(true);
    std::vector<Rigidbody*> bodies = BuildBodies(true);
    std::vector<Rigidbody*> bots, items;
    for (size_t i = 0; i < bodies.size(); ++i)
        (i % 3 == 2 ? bots : items).push_back(bodies[i]);
    auto* world = physics_detail::PhysicsWorld::Current();
    for (int step = 0; step < 50; ++step)
        world->Step(STEP);
    for (Rigidbody* bot : bots)
        bot->SetIsKinematic(true);
    world->Step(STEP);
    HeapCounter::Reset();
    int frames = 0;
    for (auto _ : state) {
        float t = static_cast<float>(frames++) * (1.0f / 120);
        for (size_t i = 0; i < bots.size(); ++i) {
            Transform& transform = bots[i]->GetTransform();
            float angle = static_cast<float>(i) * 0.7f + t;
            Vector3 p = transform.Position();
            transform.SetPosition({p.x + 0.02f * std::cos(angle), p.y, p.z + 0.02f * std::sin(angle)});
        }
        RaycastHit hit;
        for (Rigidbody* item : items) {
            bool found = Physics::Raycast(item->GetTransform().Position() + Vector3(0, 0.1f, 0), {0, -1, 0},
                                          hit, 2, LayerMask::Layer(7));
            benchmark::DoNotOptimize(found);
        }
    }
    state.counters["allocs_per_frame"] = static_cast<double>(HeapCounter::Count()) / std::max(frames, 1);
    Engine::Shutdown();
}
BENCHMARK(FloorProbesAfterBotsMoved)->Unit(benchmark::kMicrosecond);

// The aim line's sweep while an item is held: a tall box swept 100 m across the level from each
// crate in turn, turned along its way, on the bots' layer, as the line caster looks for bots to mark.
void AimLineSweepOverTheBots(benchmark::State& state) {
    std::vector<Rigidbody*> bodies = StartSettledLevel();
    std::vector<RaycastHit> hits;
    hits.reserve(32);
    HeapCounter::Reset();
    int sweeps = 0;
    long met = 0;
    for (auto _ : state) {
        float angle = static_cast<float>(sweeps) * 0.37f;
        Vector3 direction{std::cos(angle), 0, std::sin(angle)};
        Vector3 origin = bodies[static_cast<size_t>(3 * (sweeps % (BODIES / 3)))]->Position();
        Physics::BoxCastAll(origin, {0.5f, 12, 0.5f}, direction, hits,
                            Math::LookRotation(direction, Math::UP), 100, LayerMask::Layer(13));
        met += static_cast<long>(hits.size());
        ++sweeps;
    }
    state.counters["hits_per_sweep"] = static_cast<double>(met) / std::max(sweeps, 1);
    state.counters["allocs_per_sweep"] = static_cast<double>(HeapCounter::Count()) / std::max(sweeps, 1);
    Engine::Shutdown();
}
BENCHMARK(AimLineSweepOverTheBots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
