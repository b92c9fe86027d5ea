#include "engine/input/input_module.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/clock.h"
#include "engine/render/render_module.h"
#include "engine/ui/ui_module.h"

namespace {
// The overlay refreshes its figures a few times a second so they can be read.
constexpr double REFRESH_SECONDS = 0.25;
}  // namespace

void InputModule::Init(const EngineConfig& config) {
    _overlay = false;
    _mouseDown = false;
    _frames = 0;
    _accumulated = 0;
    _worstMs = 0;
    _line[0] = '\0';
    RenderModule* render = RenderModule::Active();
    // Only a real window has events; scripts and the autoplayer write the input otherwise.
    _active = config.display == Display::Window && render && render->HasDevice();
    if (!_active)
        return;
    render->AddPass(this);
    _lastFrame = _lastRefresh = Clock::MonotonicSeconds();
}

void InputModule::Shutdown() {
    if (!_active)
        return;
    if (RenderModule* render = RenderModule::Active())
        render->RemovePass(this);
    _active = false;
}

void InputModule::Poll(InputState& input) {
    if (!_active)
        return;
    RenderModule* render = RenderModule::Active();
    SDL_Window* window = render ? render->Device().Window() : nullptr;
    int windowW = 1, windowH = 1;
    if (window)
        SDL_GetWindowSize(window, &windowW, &windowH);
    auto toScreen = [&](int x, int y) {
        // Window points to drawable pixels, origin bottom-left.
        float sx = static_cast<float>(render->ScreenWidth()) / static_cast<float>(std::max(1, windowW));
        float sy = static_cast<float>(render->ScreenHeight()) / static_cast<float>(std::max(1, windowH));
        return Vector2{static_cast<float>(x) * sx, static_cast<float>(windowH - y) * sy};
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                Engine::RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window) {
                    int w = 0, h = 0;
                    SDL_GL_GetDrawableSize(window, &w, &h);
                    render->Resize(w, h);
                    SDL_GetWindowSize(window, &windowW, &windowH);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    input.pointerPosition = toScreen(event.button.x, event.button.y);
                    input.pointerDown = true;
                    input.pointerPressed = true;
                    _mouseDown = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && _mouseDown) {
                    input.pointerPosition = toScreen(event.button.x, event.button.y);
                    input.pointerDown = false;
                    input.pointerReleased = true;
                    _mouseDown = false;
                }
                break;
            case SDL_MOUSEMOTION:
                // Touches arrive as mouse events too (SDL's default), so one path serves both.
                if (_mouseDown)
                    input.pointerPosition = toScreen(event.motion.x, event.motion.y);
                break;
            case SDL_KEYDOWN:
                if (event.key.repeat)
                    break;
                if (event.key.keysym.sym == SDLK_F3)
                    _overlay = !_overlay;
                if (event.key.keysym.sym == SDLK_ESCAPE)
                    Engine::RequestQuit();
                break;
            default:
                break;
        }
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    float x = static_cast<float>((keys[SDL_SCANCODE_D] || keys[SDL_SCANCODE_RIGHT]) -
                                 (keys[SDL_SCANCODE_A] || keys[SDL_SCANCODE_LEFT]));
    float y = static_cast<float>((keys[SDL_SCANCODE_W] || keys[SDL_SCANCODE_UP]) -
                                 (keys[SDL_SCANCODE_S] || keys[SDL_SCANCODE_DOWN]));
    if (x != 0 && y != 0) {
        x *= 0.70710678f;
        y *= 0.70710678f;
    }
    input.keyboardAxes = {x, y};

    double now = Clock::MonotonicSeconds();
    float ms = static_cast<float>((now - _lastFrame) * 1000.0);
    _lastFrame = now;
    _accumulated += ms;
    _worstMs = std::max(_worstMs, ms);
    ++_frames;
    if (now - _lastRefresh >= REFRESH_SECONDS && _frames > 0) {
        double mean = _accumulated / _frames;
        int drawCalls = render ? render->LastDrawCalls() : 0;
        std::snprintf(_line, sizeof(_line), "%5.2f ms  %4.0f fps  worst %5.2f ms  %d draws", mean,
                      mean > 0 ? 1000.0 / mean : 0.0, _worstMs, drawCalls);
        _accumulated = 0;
        _frames = 0;
        _worstMs = 0;
        _lastRefresh = now;
    }
}

void InputModule::DrawOverlay(int, int height) {
    if (!_overlay || !_line[0])
        return;
    if (UiModule* ui = UiModule::Active()) {
        float size = std::max(14.0f, static_cast<float>(height) / 48.0f);
        ui->DrawScreenText(_line, {size * 0.5f, static_cast<float>(height) - size * 1.6f}, size,
                           Color(0, 0, 0, 0.6f));
        ui->DrawScreenText(_line, {size * 0.5f - 1, static_cast<float>(height) - size * 1.6f + 1}, size,
                           Color(1, 1, 0.4f, 1));
    }
}
