#pragma once
/// The developer's frame-time overlay of a window run (F3): mean and worst frame time, frames per
/// second and draw calls, refreshed a few times a second, on a dark strip at the bottom-left
/// corner where no panel of the game sits.

#include "engine/core/engine.h"
#include "engine/render/render_pass.h"

class DeveloperOverlay final : public EngineModule, public RenderPass {
public:
    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// F3 of this frame shows or hides it.
    void ReadInput(const InputState& input);
    void DrawOverlay(int width, int height) override;

    bool Shown() const { return _shown; }

private:
    bool _active = false;
    bool _shown = false;
    double _lastFrame = 0;
    double _accumulated = 0;
    int _frames = 0;
    float _worstMs = 0;
    double _lastRefresh = 0;
    char _line[96] = {};
};
