#pragma once
/// The engine runtime: configuration, the frame loop and the seams where the physics, animation,
/// navigation, rendering and input modules plug in. Engine-internal; game code never includes it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/math.h"

class Component;
class GameObject;

/// Pointer and keyboard state for the current frame, written by the app (SDL events, an input
/// script or the autoplayer) and read by the joystick and the UI. Screen pixels, origin bottom-left.
struct InputState {
    bool pointerDown = false;      // held during this frame
    bool pointerPressed = false;   // went down this frame
    bool pointerReleased = false;  // went up this frame
    Vector2 pointerPosition{0, 0};
    Vector2 keyboardAxes{0, 0};  // WASD and arrows, each -1..1
    bool stickOverride = false;  // a script or the autoplayer holds the joystick
    Vector2 stickValue{0, 0};
};

/// A module's part of the physics step: push moved transforms, step, write poses back, dispatch.
class PhysicsBackend {
public:
    virtual ~PhysicsBackend() = default;
    virtual void Step(float dt) = 0;
};

/// A module advanced once per frame after Update, routines and tweens (animators, navigation).
class FrameBackend {
public:
    virtual ~FrameBackend() = default;
    virtual void Advance(float dt) = 0;
};

/// Renders every camera, or captures a frame to a PNG.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void Render() = 0;
    virtual bool Screenshot(const std::filesystem::path& file) = 0;
};

/// Reads input for the frame (SDL events or a script) and hands taps to the UI.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual void Poll(InputState& input) = 0;
};

/// Delivers the frame's pointer to the UI (buttons, joystick) before anything else runs.
class UiBackend {
public:
    virtual ~UiBackend() = default;
    virtual void DispatchInput(const InputState& input) = 0;
};

/// How frames are shown: not at all (plain headless), into an offscreen GL context (headless with
/// captures, tests), or in a desktop window.
enum class Display { None, Offscreen, Window };

struct EngineConfig {
    std::filesystem::path assetsDir = "assets";
    /// Where scenes are read from; empty means `assetsDir/scenes` (tests point it elsewhere).
    std::filesystem::path scenesDir;
    Display display = Display::None;
    bool fullscreen = false;
    std::filesystem::path dataDir;  // empty: no settings file, no analytics file (tests)
    bool realClock = false;         // real time (window or --realtime) or the virtual clock
    float virtualFrameTime = 0;     // 0: one frame per target frame rate
    float fixedDeltaTime = 0.02f;
    uint64_t seed = 1;
    int screenWidth = 540;
    int screenHeight = 960;
};

/// One engine facility (physics, animation, navigation, rendering, UI, ...). Modules register
/// themselves with LK_ENGINE_MODULE and are set up by every Engine::Init, in ascending order.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void Init(const EngineConfig& config) = 0;
    virtual void Shutdown() = 0;
};

namespace Engine {

void RegisterModule(EngineModule* module, int order);

/// Resets every engine service for a fresh run (the tests call this between cases).
void Init(const EngineConfig& config);
/// Destroys every object and template and releases the modules' state.
void Shutdown();
const EngineConfig& Config();

/// One frame in the documented order: input, Start, fixed steps, Update/routines/tweens/modules,
/// render, the requested scene load and pending destroys.
void RunFrame();
/// Loads a scene now (the app's first scene); false with `error` set when the file is bad.
bool LoadSceneNow(const std::string& name, std::string& error);
bool QuitRequested();
void RequestQuit();

InputState& Input();

void SetPhysicsBackend(PhysicsBackend* backend);
/// Frame modules run in the order they were added.
void AddFrameBackend(FrameBackend* backend);
void RemoveFrameBackend(FrameBackend* backend);
void SetRenderBackend(RenderBackend* backend);
RenderBackend* Renderer();
void SetInputBackend(InputBackend* backend);
void SetUiBackend(UiBackend* backend);

/// Frames rendered skip nothing; headless runs render only when a capture is due.
void SetRenderingEnabled(bool enabled);

/// Called by the lifecycle when scene objects appear and go; modules may listen (navigation bake).
using SceneListener = void (*)();
void AddSceneLoadedListener(SceneListener listener);

}  // namespace Engine

#define LK_ENGINE_MODULE(TYPE, ORDER)                   \
    namespace {                                         \
    TYPE s_engineModule;                                \
    const bool s_engineModuleRegistered = [] {          \
        Engine::RegisterModule(&s_engineModule, ORDER); \
        return true;                                    \
    }();                                                \
    }
