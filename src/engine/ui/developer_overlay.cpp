/*
 * Measures the time between frames and draws the figures as one line of text over the picture.
 * Init registers the object as a render pass when there is a window with a device, and Shutdown
 * takes it out again. DrawOverlay gathers times on each call and rewrites the line once per
 * refresh interval; ReadInput only switches whether the line is drawn.
 */
#include "engine/ui/developer_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/render/render_module.h"
#include "engine/ui/ui_module.h"

namespace {
// The figures refresh a few times a second so they can be read.
constexpr double REFRESH_SECONDS = 0.25;
}  // namespace

void DeveloperOverlay::Init(const EngineConfig& config) {
    _shown = false;
    _frames = 0;
    _accumulated = 0;
    _worstMs = 0;
    _line[0] = '\0';
    RenderModule* render = RenderModule::Active();
    _active = config.display == Display::Window && render && render->HasDevice();
    if (!_active)
        return;
    render->AddPass(this);
    // Both clocks start here, so the first frame isn't measured from time zero.
    _lastFrame = _lastRefresh = Clock::MonotonicSeconds();
}

void DeveloperOverlay::Shutdown() {
    if (_active) {
        if (RenderModule* render = RenderModule::Active())
            render->RemovePass(this);
    }
    _active = false;
}

void DeveloperOverlay::ReadInput(const InputState& input) {
    if (_active && input.overlayToggled)
        _shown = !_shown;
}

void DeveloperOverlay::DrawOverlay(int, int height) {
    double now = Clock::MonotonicSeconds();
    // This is the span from one call to the next, so it holds the whole frame, not just the
    // drawing.
    float ms = static_cast<float>((now - _lastFrame) * 1000.0);
    _lastFrame = now;
    _accumulated += ms;
    _worstMs = std::max(_worstMs, ms);
    ++_frames;
    if (now - _lastRefresh >= REFRESH_SECONDS) {
        // The rate comes from the mean time: 25 frames adding up to 250 ms give 10 ms and 100 fps.
        double mean = _accumulated / _frames;
        int drawCalls = RenderModule::Active() ? RenderModule::Active()->LastDrawCalls() : 0;
        std::snprintf(_line, sizeof(_line), "%5.2f ms  %4.0f fps  worst %5.2f ms  %d draws", mean,
                      mean > 0 ? 1000.0 / mean : 0.0, _worstMs, drawCalls);
        _accumulated = 0;
        _frames = 0;
        _worstMs = 0;
        _lastRefresh = now;
    }
    UiModule* ui = UiModule::Active();
    // Measuring above goes on while hidden, so showing the overlay has figures at once. Until the
    // first refresh the line is empty and nothing is drawn.
    if (!_shown || !_line[0] || !ui)
        return;
    // A height of 1080 gives 22.5; below 672 the floor of 14 applies.
    float size = std::max(14.0f, static_cast<float>(height) / 48.0f);
    // A monospaced glyph is about 0.6 of the size wide.
    float width = static_cast<float>(std::strlen(_line)) * size * 0.62f;
    Vector2 at{size * 0.8f, size * 0.8f};
    ui->DrawScreenRect(at - Vector2(size * 0.4f, size * 0.35f), {width + size * 0.8f, size * 1.6f},
                       Color(0, 0, 0, 0.72f));
    ui->DrawScreenText(_line, at, size, Color(1, 1, 0.4f, 1));
}
