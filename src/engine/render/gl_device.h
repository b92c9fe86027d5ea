#pragma once
/// The GL context of one engine run: an SDL window (desktop) or a hidden offscreen surface (Mesa
/// EGL), and the framebuffer every frame is drawn into before it is shown or read back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.h"

struct SDL_Window;

class GlDevice {
public:
    /// Opens the window or offscreen context; false with `error` set when GL 3.3 is not available.
    bool Open(const EngineConfig& config, std::string& error);
    void Close();
    bool IsOpen() const { return _context != nullptr; }
    bool IsGles() const { return _gles; }

    int Width() const { return _width; }
    int Height() const { return _height; }
    /// Follows a window resize (drawable pixels).
    void Resize(int width, int height);
    /// Takes on the window's drawable size when it changed (a resize, a switch to full screen).
    bool FollowWindow();
    SDL_Window* Window() const { return _window; }
    bool HasWindow() const { return _showsWindow; }

    /// Binds the multisampled frame for drawing.
    void BeginFrame();
    /// Resolves the frame, and on the desktop shows it in the window.
    void EndFrame();
    /// Reads the last resolved frame as RGBA rows from the top.
    bool ReadPixels(std::vector<uint8_t>& rgba);

    /// Increases with every opened context; GPU copies of assets made under another one are stale.
    static uint32_t Generation();

private:
    void CreateTargets();
    void DestroyTargets();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _showsWindow = false;
    bool _gles = false;
    int _width = 0;
    int _height = 0;
    int _samples = 4;
    uint32_t _msaaFbo = 0, _msaaColor = 0, _msaaDepth = 0;
    uint32_t _resolveFbo = 0, _resolveColor = 0;
};
