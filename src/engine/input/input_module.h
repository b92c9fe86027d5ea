#pragma once
/// Desktop input of one engine run with a window: SDL events into the frame's InputState — mouse
/// and touch as the pointer, WASD and arrows as the stick axes, a game controller's left stick and
/// main button, Space and Enter, F3 — plus the window's close button and the controllers' rumble.

#include <array>

#include "engine/core/engine.h"

union SDL_Event;
struct _SDL_GameController;

class InputModule final : public EngineModule {
public:
    /// The module of the running engine, or nullptr outside Init/Shutdown.
    static InputModule* Active();

    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// Turns the window's events into the frame's input (nothing without a window).
    void Poll(InputState& input);
    /// One event into the input (Poll's work for each event; tests hand events in directly).
    void Handle(const SDL_Event& event, InputState& input);

    /// Rumbles every open controller (strength 0..1).
    void Rumble(float strength, float seconds);
    bool RumbleEnabled() const { return _rumble; }
    void SetRumbleEnabled(bool enabled) { _rumble = enabled; }

private:
    Vector2 ToScreen(int x, int y) const;
    void OpenController(int deviceIndex);
    void CloseController(int instanceId);

    bool _active = false;
    bool _mouseDown = false;
    bool _rumble = true;
    bool _openedSubsystem = false;
    int _windowW = 1, _windowH = 1;
    Vector2 _stickRaw{0, 0};
    std::array<_SDL_GameController*, 4> _controllers{};
};
