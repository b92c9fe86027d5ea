/*
 * Turns SDL events and key states into the engine's InputState. Init decides whether there is a
 * window to listen to, which needs the RenderModule to be active already; without one, Poll leaves
 * the input untouched. Each Poll refreshes the window size, passes the waiting events to Handle
 * and then reads the held keys. Controllers are opened and closed as their events arrive, and
 * Vibration sends its pulses to those that are open.
 */
#include "engine/input/input_module.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/render_module.h"
#include "platform/vibration.h"

namespace {
InputModule* g_active = nullptr;
// Below this share of the full throw a resting stick still reads something; it counts as centred.
constexpr float STICK_DEAD_ZONE = 0.2f;

float AxisValue(Sint16 raw) {
    // The raw range reaches -32768, which would come out slightly below -1 without the bound.
    return std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
}
}  // namespace

InputModule* InputModule::Active() {
    return g_active;
}

void InputModule::Init(const EngineConfig& config) {
    g_active = this;
    _mouseDown = false;
    // Rumble is switched on again by each Init. The controller slots are overwritten without being
    // closed, so Shutdown has to come between two Inits.
    _rumble = true;
    _stickRaw = {0, 0};
    _controllers = {};
    _openedSubsystem = false;
    _windowW = std::max(1, config.screenWidth);
    _windowH = std::max(1, config.screenHeight);
    RenderModule* render = RenderModule::Active();
    // Only a real window has events; scripts and the autoplayer write the input otherwise.
    _active = config.display == Display::Window && render && render->HasDevice();
    if (!_active)
        return;
    // Noted only when this module started the subsystem, so that Shutdown does not stop one that
    // was already running.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        _openedSubsystem = true;
    // Controllers already plugged in arrive as "added" events on the first poll.
}

void InputModule::Shutdown() {
    // Controllers are closed while their subsystem is still running, hence before the quit below.
    for (_SDL_GameController*& controller : _controllers) {
        if (controller)
            SDL_GameControllerClose(controller);
        controller = nullptr;
    }
    if (_openedSubsystem)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    _openedSubsystem = false;
    _active = false;
    if (g_active == this)
        g_active = nullptr;
}

Vector2 InputModule::ToScreen(int x, int y) const {
    // Window points to drawable pixels, origin bottom-left.
    RenderModule* render = RenderModule::Active();
    // With a window of 800 by 600 points and a drawable of 1600 by 1200 pixels, the point (100,
    // 50) becomes (200, 1100).
    float sx = static_cast<float>(render ? render->ScreenWidth() : _windowW) / static_cast<float>(_windowW);
    float sy = static_cast<float>(render ? render->ScreenHeight() : _windowH) / static_cast<float>(_windowH);
    return Vector2{static_cast<float>(x) * sx, static_cast<float>(_windowH - y) * sy};
}

void InputModule::Poll(InputState& input) {
    if (!_active)
        return;
    RenderModule* render = RenderModule::Active();
    if (SDL_Window* window = render ? render->Device().Window() : nullptr) {
        // Read before the events, since ToScreen converts their positions with this size. The
        // lower bound of 1 keeps it from dividing by 0 there.
        SDL_GetWindowSize(window, &_windowW, &_windowH);
        _windowW = std::max(1, _windowW);
        _windowH = std::max(1, _windowH);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event, input);
    // Polling the events above is what updates this array, so it is read afterwards. Opposite keys
    // held together cancel to 0.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    float x = static_cast<float>((keys[SDL_SCANCODE_D] || keys[SDL_SCANCODE_RIGHT]) -
                                 (keys[SDL_SCANCODE_A] || keys[SDL_SCANCODE_LEFT]));
    float y = static_cast<float>((keys[SDL_SCANCODE_W] || keys[SDL_SCANCODE_UP]) -
                                 (keys[SDL_SCANCODE_S] || keys[SDL_SCANCODE_DOWN]));
    // Scaling by 1/√2 keeps a diagonal at length 1 instead of 1.41.
    if (x != 0 && y != 0) {
        x *= 0.70710678f;
        y *= 0.70710678f;
    }
    input.keyboardAxes = {x, y};
}

void InputModule::Handle(const SDL_Event& event, InputState& input) {
    switch (event.type) {
        case SDL_QUIT:
            Engine::RequestQuit();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                input.Press(ToScreen(event.button.x, event.button.y));
                _mouseDown = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press handled here, so a stray button-up does not
            // report one.
            if (event.button.button == SDL_BUTTON_LEFT && _mouseDown) {
                input.pointerPosition = ToScreen(event.button.x, event.button.y);
                input.pointerDown = false;
                input.pointerReleased = true;
                _mouseDown = false;
            }
            break;
        case SDL_MOUSEMOTION:
            // Touches arrive as mouse events too (SDL's default), so one path serves both.
            if (_mouseDown)
                input.pointerPosition = ToScreen(event.motion.x, event.motion.y);
            break;
        case SDL_KEYDOWN:
            // A held key sends repeats, and F3 would otherwise raise the toggle again and again.
            if (event.key.repeat)
                break;
            switch (event.key.keysym.sym) {
                case SDLK_F3:
                    input.overlayToggled = true;
                    break;
                case SDLK_ESCAPE:
                    Engine::RequestQuit();
                    break;
                case SDLK_SPACE:
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    input.confirmPressed = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // The number is a device index here but an instance id in the removal event, so the
            // two functions cannot swap arguments.
            OpenController(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(event.cdevice.which);
            // An unplugged stick sends no further motion, so without this its last tilt would keep
            // steering.
            input.gamepadAxes = _stickRaw = {0, 0};
            break;
        case SDL_CONTROLLERAXISMOTION: {
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                _stickRaw.x = AxisValue(event.caxis.value);
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                _stickRaw.y = -AxisValue(event.caxis.value);  // SDL's y grows downward
            else
                break;
            // An event carries one axis, so the other comes from _stickRaw. The dead zone judges
            // both together: (0.15, 0.15) has length 0.21 and passes, though each half is below
            // 0.2.
            float length = std::sqrt(_stickRaw.x * _stickRaw.x + _stickRaw.y * _stickRaw.y);
            input.gamepadAxes = length < STICK_DEAD_ZONE ? Vector2{0, 0} : _stickRaw;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A ||
                event.cbutton.button == SDL_CONTROLLER_BUTTON_START)
                input.confirmPressed = true;
            break;
        default:
            break;
    }
}

void InputModule::OpenController(int deviceIndex) {
    for (_SDL_GameController*& slot : _controllers) {
        if (slot)
            continue;
        // A failed open leaves the slot null and free for the next controller. When no slot is
        // free, a new controller is ignored.
        slot = SDL_GameControllerOpen(deviceIndex);
        return;
    }
}

void InputModule::CloseController(int instanceId) {
    for (_SDL_GameController*& slot : _controllers) {
        if (slot && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(slot)) == instanceId) {
            SDL_GameControllerClose(slot);
            slot = nullptr;
        }
    }
}

void InputModule::Rumble(float strength, float seconds) {
    if (!_rumble)
        return;
    // Strength is limited to 0..1 and drives both motors alike: 0.5 gives 32767, and 0.25 seconds
    // give 250 ms.
    auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    auto ms = static_cast<Uint32>(std::max(0.0f, seconds) * 1000.0f);
    for (_SDL_GameController* controller : _controllers) {
        if (controller)
            SDL_GameControllerRumble(controller, level, level, ms);
    }
}

namespace Vibration {
void Pulse(float strength, float seconds) {
    if (g_active)
        g_active->Rumble(strength, seconds);
}
// Without an active module the choice is lost, and Init turns rumble back on, so a stored setting
// has to be applied after each Init.
void SetEnabled(bool enabled) {
    if (g_active)
        g_active->SetRumbleEnabled(enabled);
}
bool IsEnabled() {
    // Reports false when no module is active, whatever was set before.
    return g_active && g_active->RumbleEnabled();
}
}  // namespace Vibration
