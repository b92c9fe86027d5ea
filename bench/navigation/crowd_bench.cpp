// A crowd of 60 agents chasing a target that walks in a circle over a 30×30 floor with four
// pillars, renewing their destination every frame as the bots do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/navigation/navigation_module.h"
#include "heap_counter.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace {

constexpr int AGENTS = 60;

void MakeBox(const char* name, const Vector3& position, const Vector3& size, bool walkable) {
    GameObject* object = GameObject::Create(name);
    object->GetTransform().SetPosition(position);
    auto* box = object->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetWalkable(walkable);
}

/// Starts the engine with the floor, the pillars and the agents, baked and placed; empty when no
/// nav mesh came out.
std::vector<NavMeshAgent*> StartCrowd() {
    EngineConfig config;
    Engine::Init(config);
    MakeBox("Floor", {0, -0.5f, 0}, {30, 1, 30}, true);
    for (int i = 0; i < 4; ++i) {
        float x = i % 2 ? 6.0f : -6.0f;
        float z = i / 2 ? 6.0f : -6.0f;
        MakeBox("Pillar", {x, 1, z}, {2, 2, 2}, false);
    }
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < AGENTS; ++i) {
        GameObject* bot = GameObject::Create("Bot");
        float angle = static_cast<float>(i) / AGENTS * 2 * Math::PI;
        bot->GetTransform().SetPosition({13 * std::cos(angle), 0, 13 * std::sin(angle)});
        auto* agent = bot->AddComponent<NavMeshAgent>();
        agent->SetRadius(0.35f);
        agent->SetSpeed(2);
        agent->SetStoppingDistance(1);
        agents.push_back(agent);
    }
    NavigationModule::Active()->Advance(1.0f / 60.0f);
    if (!NavMesh::IsBuilt())
        agents.clear();
    return agents;
}

/// With `advance`, one whole frame of navigation; without, the renewals alone (the point's look-up
/// on the mesh and the path's end sliding along), with the crowd standing.
void CrowdFrame(benchmark::State& state, bool advance) {
    std::vector<NavMeshAgent*> agents = StartCrowd();
    if (agents.empty()) {
        state.SkipWithError("no nav mesh");
        return;
    }
    NavigationModule* module = NavigationModule::Active();
    const float dt = 1.0f / 60.0f;
    float time = 0;
    auto renew = [&] {
        time += dt;
        Vector3 target{4 * std::cos(time * 0.5f), 0, 4 * std::sin(time * 0.5f)};
        for (NavMeshAgent* agent : agents)
            agent->SetDestination(target);
    };
    for (int warm = 0; warm < 120; ++warm) {
        renew();
        module->Advance(dt);
    }
    HeapCounter::Reset();
    int queries = module->NearestPolyQueries();
    for (auto _ : state) {
        renew();
        if (advance)
            module->Advance(dt);
    }
    double frames = static_cast<double>(state.iterations());
    state.counters["heap_allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(HeapCounter::Count()) / frames);
    state.counters["nearest_poly_queries_per_frame"] =
        benchmark::Counter(static_cast<double>(module->NearestPolyQueries() - queries) / frames);
    Engine::Shutdown();
}
BENCHMARK_CAPTURE(CrowdFrame, CrowdUpdatesOneFrame, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdFrame, DestinationRenewalsOneFrame, false)->Unit(benchmark::kMicrosecond);

// A level without bots (or before the first comes): the frame's navigation has nobody to move.
void NavigationWithoutAgentsOneFrame(benchmark::State& state) {
    EngineConfig config;
    Engine::Init(config);
    MakeBox("Floor", {0, -0.5f, 0}, {30, 1, 30}, true);
    NavigationModule* module = NavigationModule::Active();
    module->Advance(1.0f / 60.0f);
    if (!NavMesh::IsBuilt()) {
        state.SkipWithError("no nav mesh");
        return;
    }
    for (auto _ : state)
        module->Advance(1.0f / 60.0f);
    Engine::Shutdown();
}
BENCHMARK(NavigationWithoutAgentsOneFrame)->Unit(benchmark::kMicrosecond);

void NavMeshBakesTheLevel(benchmark::State& state) {
    EngineConfig config;
    Engine::Init(config);
    MakeBox("Floor", {0, -0.5f, 0}, {30, 1, 30}, true);
    MakeBox("Pillar", {6, 1, 6}, {2, 2, 2}, false);
    NavigationModule* module = NavigationModule::Active();
    for (auto _ : state) {
        module->MarkDirty();
        module->Advance(1.0f / 60.0f);
    }
    Engine::Shutdown();
}
BENCHMARK(NavMeshBakesTheLevel)->Unit(benchmark::kMillisecond);

// The same level started again with its bake kept from an earlier run: the kept file is read,
// checked against the whole input and made into the mesh.
void NavMeshFromAKeptBake(benchmark::State& state) {
    char folder[] = "/tmp/ledgekick-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    EngineConfig config;
    config.cacheDir = folder;
    Engine::Init(config);
    MakeBox("Floor", {0, -0.5f, 0}, {30, 1, 30}, true);
    MakeBox("Pillar", {6, 1, 6}, {2, 2, 2}, false);
    NavigationModule* module = NavigationModule::Active();
    module->Advance(1.0f / 60.0f);
    for (auto _ : state) {
        module->MarkDirty();
        module->Advance(1.0f / 60.0f);
    }
    if (!module->MeshFromCache())
        state.SkipWithError("the kept bake was not used");
    Engine::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(NavMeshFromAKeptBake)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
