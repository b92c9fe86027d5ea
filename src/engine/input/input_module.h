#pragma once
/// Desktop input of one engine run with a window: SDL events into the frame's InputState (mouse
/// and touch as the pointer, WASD and arrows as the stick axes), the window's close button and
/// resizes, and the F3 frame-time overlay.

#include "engine/core/engine.h"
#include "engine/render/render_pass.h"

class InputModule final : public EngineModule, public RenderPass {
public:
    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// Turns the window's events into the frame's input (nothing without a window).
    void Poll(InputState& input);
    void DrawOverlay(int width, int height) override;

    bool OverlayShown() const { return _overlay; }

private:
    bool _active = false;
    bool _overlay = false;
    bool _mouseDown = false;
    double _lastFrame = 0;
    double _accumulated = 0;
    int _frames = 0;
    float _worstMs = 0;
    double _lastRefresh = 0;
    char _line[96] = {};
};
