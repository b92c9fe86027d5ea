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
    Vector2 pressPosition{0, 0};  // where it went down: a quick flick has moved on in the same frame
    Vector2 keyboardAxes{0, 0};   // WASD and arrows, each -1..1
    Vector2 gamepadAxes{0, 0};    // a game controller's left stick, each -1..1, up positive
    bool confirmPressed = false;  // Space, Enter or a controller's main button went down this frame
    bool overlayToggled = false;  // F3 went down this frame
    bool stickOverride = false;   // a script or the autoplayer holds the joystick
    Vector2 stickValue{0, 0};

    /// The pointer goes down at `at`.
    void Press(const Vector2& at) {
        pointerPosition = pressPosition = at;
        pointerDown = true;
        pointerPressed = true;
    }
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
    bool soundCard = true;          // a window run plays its sound through the sound card
    std::filesystem::path dataDir;  // empty: no settings file, no analytics file (tests)
    bool realClock = false;         // real time (window or --realtime) or the virtual clock
    float virtualFrameTime = 0;     // 0: one frame per target frame rate
    float fixedDeltaTime = 0.02f;
    uint64_t seed = 1;
    int screenWidth = 540;
    int screenHeight = 960;
    /// Work kept between runs (nav-mesh bakes); empty: nothing is kept (tests).
    std::filesystem::path cacheDir;
};

/// One engine facility (rendering, UI, input, physics, animation, navigation, effects). The engine
/// owns one of each, sets them up in Engine::Init in the order of the frame's needs and calls them
/// by name in Engine::RunFrame.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void Init(const EngineConfig& config) = 0;
    virtual void Shutdown() = 0;
};

class InputScript;

namespace Engine {

/// Resets every engine service for a fresh run (the tests call this between cases).
void Init(const EngineConfig& config);
/// Destroys every object and template and releases the modules' state.
void Shutdown();
/// For a process that exits right after: the analytics and the settings reach their files and are
/// closed; the objects, the modules and their memory are left to go with the process. No hook
/// that a shutdown would run writes anything, so the files are what Shutdown leaves.
void CloseForExit();
const EngineConfig& Config();

/// One frame, in this order:
///  1. input: a playing input script, then the window's events; taps go to the UI;
///  2. first-frame hooks (Start) of everything created since the last frame;
///  3. fixed steps while the accumulator allows: FixedUpdate, then the physics step;
///  4. Update, timed routines, value animations, animators, navigation agents, particle effects;
///  5. render (skipped by headless frames that capture nothing);
///  6. pending destroys and a requested scene load.
void RunFrame();
/// Loads a scene now (the app's first scene); false with `error` set when the file is bad.
bool LoadSceneNow(const std::string& name, std::string& error);
bool QuitRequested();
void RequestQuit();

InputState& Input();

/// Plays a timed script of stick and tap events in step 1 of every frame (nullptr stops it). The
/// script stays the caller's; events are due by the game time at the start of the frame.
void PlayInputScript(InputScript* script);

/// Renders a frame now, even when rendering is off (the app's closing capture).
void RenderNow();
/// Writes the last frame as a PNG; false (and a log line) without a display or on a write error.
bool Screenshot(const std::filesystem::path& file);

/// Frames rendered skip nothing; headless runs render only when a capture is due.
void SetRenderingEnabled(bool enabled);

}  // namespace Engine
