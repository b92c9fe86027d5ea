// Animators of 60 rigid-segment characters (11 bones each) advancing one frame: a blend of two
// looping clips with events, and every tenth character cross-fading into a punch.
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

void AnimatorsAdvanceOneFrame(benchmark::State& state) {
    EngineConfig config;
    Engine::Init(config);
    std::string error;
    auto controller = ControllerLoader::LoadFile(std::string(LK_BENCH_DIR) + "/BenchFigure.json", error);
    if (!controller) {
        state.SkipWithError(error.c_str());
        return;
    }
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
    AnimationModule* module = AnimationModule::Active();
    for (int warm = 0; warm < 120; ++warm)
        module->Advance(1.0f / 60.0f);

    int frame = 0;
    HeapCounter::Reset();
    for (auto _ : state) {
        if (++frame % 30 == 0)
            animators[static_cast<size_t>(frame / 30 % CHARACTERS)]->SetTrigger("Attack");
        module->Advance(1.0f / 60.0f);
    }
    state.counters["heap_allocations_per_frame"] = benchmark::Counter(
        static_cast<double>(HeapCounter::Count()) / static_cast<double>(state.iterations()));
    Engine::Shutdown();
}
BENCHMARK(AnimatorsAdvanceOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

LK_REGISTER_COMPONENT(FootstepSink, "FootstepSink")
void FootstepSink::Reflect(Reflector<FootstepSink>& r) {
    r.Method("Footstep", &FootstepSink::Footstep);
}

BENCHMARK_MAIN();
