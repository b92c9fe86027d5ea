// Animators of 60 rigid-segment characters advancing one frame. The figure: 11 bones, a blend of
// two looping clips with events, every tenth character cross-fading into a punch. The runners:
// 6 bones as the game's bots have, idle or running (curves of one key hold a bone still) and
// every sixth fallen (a one-shot clip held at its end); steered, they are also handed their speed
// by name every frame, as the game's scripts do.
#include <benchmark/benchmark.h>

#include "engine/animation/animation_module.h"
#include "engine/animation/controller_loader.h"
#include "engine/core/engine.h"
#include "heap_counter.h"
#include "platform/animation.h"
#include "platform/log.h"

namespace {

class FootstepSink : public Component {
    LK_COMPONENT(FootstepSink)
public:
    void Footstep() { ++steps; }
    int steps = 0;
};

constexpr int CHARACTERS = 60;
const char* const BONES[] = {"Hips",  "Spine", "Head",  "ArmL", "HandL", "ArmR",
                             "HandR", "LegL",  "FootL", "LegR", "FootR"};
const int PARENT[] = {-1, 0, 1, 1, 3, 1, 5, 0, 7, 0, 9};

/// Starts the engine and loads the controller `file` of this folder; null (the engine stopped
/// again, the benchmark skipped) when it does not load.
std::shared_ptr<AnimatorController> StartWith(const char* file, benchmark::State& state) {
    EngineConfig config;
    Engine::Init(config);
    std::string error;
    auto controller = ControllerLoader::LoadFile(std::string(LK_BENCH_DIR) + "/" + file, error);
    if (!controller) {
        state.SkipWithError(error.c_str());
        Engine::Shutdown();
    }
    return controller;
}

/// Advances the module once per iteration, after two seconds of warm-up, counting heap
/// allocations and transform writes (each bumps the world version).
template <class EachFrame>
void AdvanceFrames(benchmark::State& state, EachFrame eachFrame) {
    AnimationModule* module = AnimationModule::Active();
    for (int warm = 0; warm < 120; ++warm)
        module->Advance(1.0f / 60.0f);
    int frame = 0;
    uint64_t versions = Transform::LatestWorldVersion();
    HeapCounter::Reset();
    for (auto _ : state) {
        eachFrame(++frame);
        module->Advance(1.0f / 60.0f);
    }
    double frames = static_cast<double>(state.iterations());
    state.counters["heap_allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(HeapCounter::Count()) / frames);
    state.counters["transform_versions_per_frame"] =
        benchmark::Counter(static_cast<double>(Transform::LatestWorldVersion() - versions) / frames);
    Engine::Shutdown();
}

void AnimatorsAdvanceOneFrame(benchmark::State& state) {
    auto controller = StartWith("BenchFigure.json", state);
    if (!controller)
        return;
    std::vector<Animator*> animators;
    for (int c = 0; c < CHARACTERS; ++c) {
        GameObject* root = GameObject::Create("Bot");
        root->GetTransform().SetPosition({static_cast<float>(c), 0, 0});
        std::vector<Transform*> bones;
        for (int b = 0; b < 11; ++b) {
            Transform* parent = PARENT[b] < 0 ? &root->GetTransform() : bones[static_cast<size_t>(PARENT[b])];
            bones.push_back(&GameObject::Create(BONES[b], parent)->GetTransform());
        }
        root->AddComponent<FootstepSink>();
        auto* animator = root->AddComponent<Animator>();
        animator->SetController(controller);
        animator->SetFloat("Move", static_cast<float>(c % 5) / 4.0f);
        animators.push_back(animator);
    }
    AdvanceFrames(state, [&](int frame) {
        if (frame % 30 == 0)
            animators[static_cast<size_t>(frame / 30 % CHARACTERS)]->SetTrigger("Attack");
    });
}
BENCHMARK(AnimatorsAdvanceOneFrame)->Unit(benchmark::kMicrosecond);

/// The runners' figures (a body with a torso and five limbs, each limb with a mesh below it), their
/// animators; null when the controller does not load.
std::vector<Animator*> MakeRunners(benchmark::State& state) {
    std::vector<Animator*> animators;
    auto controller = StartWith("BenchRunner.json", state);
    if (!controller)
        return animators;
    const char* const limbs[] = {"Head", "ArmL", "ArmR", "LegL", "LegR"};
    for (int c = 0; c < CHARACTERS; ++c) {
        GameObject* root = GameObject::Create("Runner");
        root->GetTransform().SetPosition({static_cast<float>(c), 0, 0});
        GameObject* body = GameObject::Create("Body", &root->GetTransform());
        GameObject::Create("Torso", &body->GetTransform());
        for (const char* limb : limbs) {
            GameObject* bone = GameObject::Create(limb, &body->GetTransform());
            GameObject::Create("Mesh", &bone->GetTransform());
        }
        auto* animator = root->AddComponent<Animator>();
        animator->SetController(controller);
        animator->SetFloat("Move", static_cast<float>(c % 2));
        if (c % 6 == 5)
            animator->SetTrigger("Fall");
        animators.push_back(animator);
    }
    return animators;
}

void RunnersAdvanceOneFrame(benchmark::State& state) {
    if (MakeRunners(state).empty())
        return;
    AdvanceFrames(state, [](int) {});
}
BENCHMARK(RunnersAdvanceOneFrame)->Unit(benchmark::kMicrosecond);

/// As the game's movement scripts do, each runner's speed is handed to its animator by name every
/// frame, mostly unchanged; every second a tenth of them switch between idle and running.
void RunnersSteeredEveryFrame(benchmark::State& state) {
    std::vector<Animator*> animators = MakeRunners(state);
    if (animators.empty())
        return;
    std::vector<float> moves(animators.size());
    for (size_t c = 0; c < animators.size(); ++c)
        moves[c] = static_cast<float>(c % 2);
    AdvanceFrames(state, [&](int frame) {
        if (frame % 60 == 0) {
            for (size_t c = static_cast<size_t>(frame / 60 % 10); c < moves.size(); c += 10)
                moves[c] = 1 - moves[c];
        }
        for (size_t c = 0; c < animators.size(); ++c)
            animators[c]->SetFloat("Move", moves[c]);
    });
}
BENCHMARK(RunnersSteeredEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

LK_REGISTER_COMPONENT(FootstepSink, "FootstepSink")
void FootstepSink::Reflect(Reflector<FootstepSink>& r) {
    r.Method("Footstep", &FootstepSink::Footstep);
}

BENCHMARK_MAIN();
