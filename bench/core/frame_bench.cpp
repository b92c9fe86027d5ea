// The engine core's own share of a frame: calling the per-frame hooks of a scene where most
// components have none (as in a level: colliders, renderers, bones) or wait hidden in pools, a
// frame in which objects come and go, the shutdown of a big scene, following references, the world
// poses of animated skeletons as physics reads them, and bodies placed by their world poses.
#include <benchmark/benchmark.h>

#include "heap_counter.h"

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/world.h"
#include "platform/scene.h"

namespace {

class Ticker : public Component {
    LK_COMPONENT(Ticker)
public:
    void Update() override { ++ticks; }
    void FixedUpdate() override { ++ticks; }
    int ticks = 0;
};
LK_REGISTER_COMPONENT(Ticker, "BenchTicker")
void Ticker::Reflect(Reflector<Ticker>&) {}

class Inert : public Component {
    LK_COMPONENT(Inert)
};
LK_REGISTER_COMPONENT(Inert, "BenchInert")
void Inert::Reflect(Reflector<Inert>&) {}

/// `objects` objects of three components each, one in ten with per-frame hooks, in trees of ten.
void BuildScene(int objects) {
    Transform* parent = nullptr;
    for (int i = 0; i < objects; ++i) {
        GameObject* object = GameObject::Create("Bench" + std::to_string(i), i % 10 ? parent : nullptr);
        if (i % 10 == 0)
            parent = &object->GetTransform();
        object->AddComponent<Inert>();
        object->AddComponent<Inert>();
        if (i % 10 == 0)
            object->AddComponent<Ticker>();
        else
            object->AddComponent<Inert>();
    }
}

EngineConfig Headless() {
    EngineConfig config;
    config.assetsDir = LK_ASSETS_DIR;
    config.virtualFrameTime = 1.0f / 120.0f;
    return config;
}

/// Runs a frame per iteration after a first one, counting heap allocations, then shuts down.
void TimeFrames(benchmark::State& state) {
    Engine::RunFrame();
    HeapCounter::Reset();
    for (auto _ : state)
        Engine::RunFrame();
    state.counters["heap allocations per frame"] = benchmark::Counter(
        static_cast<double>(HeapCounter::Count()) / static_cast<double>(state.iterations()));
    Engine::Shutdown();
}

// 3,000 objects, 9,000 components, 300 with Update and FixedUpdate.
void HooksOfABigScene(benchmark::State& state) {
    Engine::Init(Headless());
    BuildScene(3000);
    TimeFrames(state);
}
BENCHMARK(HooksOfABigScene)->Unit(benchmark::kMicrosecond);

// The same scene with three trees in four hidden, as a level's pools of bots and effects wait:
// the frame's hooks reach the 75 tickers left in play.
void HooksWithMostOwnersPooled(benchmark::State& state) {
    Engine::Init(Headless());
    BuildScene(3000);
    int tree = 0;
    for (GameObject* object : World::Objects()) {
        if (object && !object->GetTransform().Parent() && tree++ % 4 != 0)
            object->SetActive(false);
    }
    TimeFrames(state);
}
BENCHMARK(HooksWithMostOwnersPooled)->Unit(benchmark::kMicrosecond);

// The same scene, one object destroyed and one made in every frame.
void ObjectsComeAndGo(benchmark::State& state) {
    Engine::Init(Headless());
    BuildScene(3000);
    Engine::RunFrame();
    std::vector<Ref<GameObject>> made;
    for (auto _ : state) {
        GameObject* object = GameObject::Create("Newcomer");
        object->AddComponent<Ticker>();
        made.emplace_back(object);
        if (made.size() > 10) {
            Destroy(made.front().Get());
            made.erase(made.begin());
        }
        Engine::RunFrame();
    }
    Engine::Shutdown();
}
BENCHMARK(ObjectsComeAndGo)->Unit(benchmark::kMicrosecond);

// Destroying every object of a 3,000-object scene at the end of a run.
void ShutdownOfABigScene(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Init(Headless());
        BuildScene(3000);
        Engine::RunFrame();
        state.ResumeTiming();
        Engine::Shutdown();
    }
}
BENCHMARK(ShutdownOfABigScene)->Unit(benchmark::kMicrosecond);

// Following a reference to every component of the 3,000-object scene and asking whether it is
// active and enabled, as the contact and trigger hooks do for every pair they deliver.
void FollowReferences(benchmark::State& state) {
    Engine::Init(Headless());
    BuildScene(3000);
    Engine::RunFrame();
    std::vector<Ref<Component>> refs;
    for (GameObject* object : World::Objects()) {
        for (const auto& c : object->Components())
            refs.emplace_back(c.get());
    }
    for (auto _ : state) {
        int active = 0;
        for (const Ref<Component>& ref : refs) {
            Component* c = ref.Get();
            active += c && c->IsActiveAndEnabled();
        }
        benchmark::DoNotOptimize(active);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(refs.size()));
    Engine::Shutdown();
}
BENCHMARK(FollowReferences)->Unit(benchmark::kMicrosecond);

// 60 skeletons of 16 bones in chains of four under a moving root: every frame the roots move and
// (argument 1) every bone turns, as an animator writes them, or (argument 0) the bones hold their
// pose, as a walking bot's bones between keys do; then every bone's world position and rotation
// are read, as physics reads its bodies.
void WorldPosesOfAnimatedSkeletons(benchmark::State& state) {
    Engine::Init(Headless());
    std::vector<Transform*> roots, bones;
    for (int s = 0; s < 60; ++s) {
        GameObject* root = GameObject::Create("Skeleton");
        root->GetTransform().SetPosition({static_cast<float>(s), 0, 0});
        roots.push_back(&root->GetTransform());
        for (int chain = 0; chain < 4; ++chain) {
            Transform* parent = &root->GetTransform();
            for (int link = 0; link < 4; ++link) {
                GameObject* bone = GameObject::Create("Bone", parent);
                bone->GetTransform().SetLocalPosition({0.1f * static_cast<float>(chain), 0.3f, 0});
                bones.push_back(&bone->GetTransform());
                parent = &bone->GetTransform();
            }
        }
    }
    Quaternion turns[7];
    for (int i = 0; i < 7; ++i)
        turns[i] = Math::Euler({10.0f * static_cast<float>(i), 0, 5.0f * static_cast<float>(i)});
    size_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (Transform* root : roots)
            root->SetPosition(root->Position() + Vector3(0, 0, 0.01f));
        for (size_t i = 0; state.range(0) && i < bones.size(); ++i)
            bones[i]->SetLocalRotation(turns[(frame + i) % 7]);
        float sum = 0;
        for (Transform* bone : bones)
            sum += bone->Position().y + bone->Rotation().w;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bones.size()));
    Engine::Shutdown();
}
BENCHMARK(WorldPosesOfAnimatedSkeletons)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// 200 bodies under one level root placed by their world poses every frame, as physics writes back
// what it moved: each pose is taken back through the root's world matrix.
void ChildrenPlacedByWorldPoses(benchmark::State& state) {
    Engine::Init(Headless());
    GameObject* level = GameObject::Create("Level");
    level->GetTransform().SetPositionAndRotation({3, -1, 2}, Math::Euler({0, 30, 0}));
    std::vector<Transform*> bodies;
    for (int i = 0; i < 200; ++i)
        bodies.push_back(&GameObject::Create("Body", &level->GetTransform())->GetTransform());
    size_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < bodies.size(); ++i) {
            float f = static_cast<float>((frame + i) % 50);
            bodies[i]->SetPositionAndRotation({f, 0.5f * f, -f}, Math::Euler({0, 7.0f * f, 0}));
        }
        benchmark::DoNotOptimize(bodies.back()->LocalPosition());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bodies.size()));
    Engine::Shutdown();
}
BENCHMARK(ChildrenPlacedByWorldPoses)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
