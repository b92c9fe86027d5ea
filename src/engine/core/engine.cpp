#include "engine/core/engine.h"

#include <algorithm>

#include "engine/animation/animation_module.h"
#include "engine/audio/audio_module.h"
#include "engine/core/analytics_service.h"
#include "engine/core/asset_registry.h"
#include "engine/core/clock.h"
#include "engine/core/prefs_store.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_loader.h"
#include "engine/core/tween_system.h"
#include "engine/core/world.h"
#include "engine/effects/effects_module.h"
#include "engine/input/input_module.h"
#include "engine/input/input_script.h"
#include "engine/navigation/navigation_module.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_module.h"
#include "engine/ui/developer_overlay.h"
#include "engine/ui/ui_module.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"

namespace {

// The engine's facilities. Init sets them up in this order (each may use those above it: the UI
// and the developer overlay draw through rendering) and Shutdown releases them in reverse.
struct Modules {
    RenderModule render;
    UiModule ui;
    InputModule input;
    PhysicsModule physics;
    AnimationModule animation;
    NavigationModule navigation;
    EffectsModule effects;
    AudioModule audio;
    DeveloperOverlay overlay;

    EngineModule* const inOrder[9] = {&render,     &ui,      &input, &physics, &animation,
                                      &navigation, &effects, &audio, &overlay};
};

Modules g_modules;

struct EngineState {
    EngineConfig config;
    bool initialised = false;
    bool quitRequested = false;
    bool renderingEnabled = true;
    int targetFrameRate = -1;
    std::string activeScene;
    std::string pendingScene;
    InputState input;
    InputScript* script = nullptr;
};

EngineState g_engine;

float FrameTime() {
    Clock::ClockState& clock = Clock::State();
    if (clock.realClock) {
        double now = Clock::MonotonicSeconds();
        double elapsed = now - clock.lastRealSeconds;
        clock.lastRealSeconds = now;
        // A stall (debugger, window drag) must not release a flood of physics steps.
        return static_cast<float>(std::min(elapsed, 0.1));
    }
    if (g_engine.config.virtualFrameTime > 0)
        return g_engine.config.virtualFrameTime;
    return g_engine.targetFrameRate > 0 ? 1.0f / static_cast<float>(g_engine.targetFrameRate) : 1.0f / 60.0f;
}

void PerformSceneLoad() {
    std::string name;
    name.swap(g_engine.pendingScene);
    std::string error;
    if (!Engine::LoadSceneNow(name, error))
        Log::Error(error);
}

}  // namespace

namespace Engine {

void Init(const EngineConfig& config) {
    if (g_engine.initialised)
        Shutdown();
    g_engine = EngineState{};
    g_engine.config = config;
    g_engine.initialised = true;
    Clock::ClockState& clock = Clock::State();
    clock = Clock::ClockState{};
    clock.realClock = config.realClock;
    clock.fixedDeltaTime = config.fixedDeltaTime > 0 ? config.fixedDeltaTime : 0.02f;
    clock.startWallTime = Clock::WallNow();
    clock.lastRealSeconds = Clock::MonotonicSeconds();
    Random::Seed(config.seed);
    PrefsStore::Open(config.dataDir);
    AnalyticsService::Open(config.dataDir);
    for (EngineModule* module : g_modules.inOrder)
        module->Init(config);
}

void Shutdown() {
    if (!g_engine.initialised)
        return;
    World::DestroyEverything();
    RoutineScheduler::Reset();
    TweenSystem::Reset();
    AssetRegistry::Clear();
    for (auto it = std::rbegin(g_modules.inOrder); it != std::rend(g_modules.inOrder); ++it)
        (*it)->Shutdown();
    AnalyticsService::Close();
    PrefsStore::Close();
    g_engine = EngineState{};
}

void CloseForExit() {
    if (!g_engine.initialised)
        return;
    AnalyticsService::Close();
    PrefsStore::Close();
}

const EngineConfig& Config() {
    return g_engine.config;
}

void RunFrame() {
    Clock::ClockState& clock = Clock::State();
    double frameStart = clock.gameTime;
    float dt = FrameTime();
    clock.deltaTime = dt;
    clock.gameTime += dt;
    ++clock.frameCount;

    // 1. Input: scripted sticks and taps, the window's pointer and keyboard; taps go to the UI.
    if (g_engine.script)
        g_engine.script->Apply(frameStart, g_engine.input);
    g_modules.input.Poll(g_engine.input);
    g_modules.ui.DispatchInput(g_engine.input);
    g_modules.overlay.ReadInput(g_engine.input);

    // 2. First-frame hooks of everything created since the last frame.
    World::RunPendingStarts();

    // 3. Fixed physics steps while the accumulator allows.
    clock.fixedAccumulator += dt;
    while (clock.fixedAccumulator >= clock.fixedDeltaTime - 1e-7) {
        clock.fixedAccumulator -= clock.fixedDeltaTime;
        clock.inFixedStep = true;
        World::CallEach(World::FrameHook::FixedUpdate);
        g_modules.physics.Step(clock.fixedDeltaTime);
        clock.inFixedStep = false;
    }

    // 4. Update, then routines, value animations, animators (and their events), navigation agents
    //    and particles, each seeing what the ones before it moved.
    World::CallEach(World::FrameHook::Update);
    RoutineScheduler::ResumeDue();
    TweenSystem::Advance(dt);
    g_modules.animation.Advance(dt);
    g_modules.navigation.Advance(dt);
    g_modules.effects.Advance(dt);

    // 5. Render.
    if (g_engine.renderingEnabled)
        g_modules.render.Render();

    // 6. A requested scene load, and what was destroyed this frame.
    World::FlushDestroyed();
    if (!g_engine.pendingScene.empty())
        PerformSceneLoad();
    World::Compact();

    g_engine.input.pointerPressed = false;
    g_engine.input.pointerReleased = false;
    g_engine.input.confirmPressed = false;
    g_engine.input.overlayToggled = false;
}

bool LoadSceneNow(const std::string& name, std::string& error) {
    if (!Resources::IsValidName(name)) {
        error = "scene \"" + name + "\": scene names are letters, digits, '_' and '-' only";
        return false;
    }
    // The settings its components set while they wake reach the file in one write.
    PrefsStore::WriteHold holdSettings;
    std::vector<GameObject*> roots;
    // The new scene is read first, so a bad file leaves the running scene as it was.
    std::filesystem::path folder =
        g_engine.config.scenesDir.empty() ? g_engine.config.assetsDir / "scenes" : g_engine.config.scenesDir;
    if (!SceneLoader::ReadScene(folder / (name + ".json"), roots, error))
        return false;
    std::vector<Ref<GameObject>> fresh(roots.begin(), roots.end());
    for (GameObject* root : roots)
        EngineAccess::KeptAcrossLoads(*root) = true;  // spared by the sweep below
    World::DestroySceneObjects();
    for (const Ref<GameObject>& root : fresh)
        EngineAccess::KeptAcrossLoads(*root) = false;
    g_engine.activeScene = name;
    for (const Ref<GameObject>& root : fresh) {
        if (root)
            World::Awaken(*root);
    }
    // The level's geometry changed: the nav mesh is baked again before agents move.
    g_modules.navigation.MarkDirty();
    return true;
}

bool QuitRequested() {
    return g_engine.quitRequested;
}
void RequestQuit() {
    g_engine.quitRequested = true;
}
InputState& Input() {
    return g_engine.input;
}

void PlayInputScript(InputScript* script) {
    g_engine.script = script;
}
void RenderNow() {
    g_modules.render.Render();
}
bool Screenshot(const std::filesystem::path& file) {
    return g_modules.render.Screenshot(file);
}
void SetRenderingEnabled(bool enabled) {
    g_engine.renderingEnabled = enabled;
}

}  // namespace Engine

namespace SceneManager {
void LoadScene(std::string_view name) {
    g_engine.pendingScene = name;
}
const std::string& ActiveSceneName() {
    return g_engine.activeScene;
}
}  // namespace SceneManager

namespace Application {
void SetTargetFrameRate(int framesPerSecond) {
    g_engine.targetFrameRate = framesPerSecond;
}
int TargetFrameRate() {
    return g_engine.targetFrameRate;
}
void Quit() {
    g_engine.quitRequested = true;
}
}  // namespace Application

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    GameObject* copy = SceneLoader::CloneTree(original, false);
    Transform& t = copy->GetTransform();
    if (parent) {
        // The original's local pose becomes the copy's pose under the new parent.
        EngineAccess::AttachSilently(t, *parent);
    } else if (!original.IsTemplate()) {
        t.SetPositionAndRotation(original.GetTransform().Position(), original.GetTransform().Rotation());
    }
    World::Awaken(*copy);
    return copy;
}
