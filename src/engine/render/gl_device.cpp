/*
 * Owns the SDL window, the GL context and two framebuffers: a multisampled one that is drawn into
 * and a single-sampled one that receives the result. Open builds them in the order library, video
 * subsystem, window, context, targets, and Close takes them down in reverse. A frame runs from
 * BeginFrame through the drawing to EndFrame, after which ReadPixels can fetch the resolved
 * picture. A hidden window takes the same path but is never presented. The generation counter
 * tells caches elsewhere that their GL names no longer belong to the current context.
 */
#include "engine/render/gl_device.h"

#include "engine/render/gl_library.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace {
// Shared by the whole process and never reset, so a handle from an earlier context can't pass for
// a current one.
uint32_t g_generation = 0;

// SDL reads these attributes when the context is created, so they must be set before that call. On
// failure the context is left null, which lets Open try the next profile.
bool TryContext(SDL_Window* window, int profile, int major, int minor, void*& context) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    context = SDL_GL_CreateContext(window);
    return context != nullptr;
}
}  // namespace

uint32_t GlDevice::Generation() {
    return g_generation;
}

bool GlDevice::Open(const EngineConfig& config, std::string& error) {
    // Must come before any GL call, as the GL functions are reached through this library.
    if (!LoadGlLibrary(error))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video could not start: ") + SDL_GetError();
        return false;
    }
    _showsWindow = config.display == Display::Window;
    _width = std::max(1, config.screenWidth);
    _height = std::max(1, config.screenHeight);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (_showsWindow) {
        flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        SDL_DisplayMode desktop{};
        // The display mode is asked for only when full screen is wanted; if the query fails, the
        // configured size stays.
        if (config.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            // Without a window manager nobody grows the window to the screen: it is made that big.
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
            _width = desktop.w;
            _height = desktop.h;
            x = y = 0;
        }
    } else {
        flags |= SDL_WINDOW_HIDDEN;
    }
    _window = SDL_CreateWindow("ledgekick", x, y, _width, _height, flags);
    if (!_window) {
        error = std::string("no window could be made: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Desktop GL 3.3 core first; GLES 3.0 where only that exists (phones, some EGL set-ups).
    _gles = false;
    if (!TryContext(_window, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, _context)) {
        _gles = true;
        if (!TryContext(_window, SDL_GL_CONTEXT_PROFILE_ES, 3, 0, _context)) {
            error = std::string("neither OpenGL 3.3 core nor GLES 3.0 is available: ") + SDL_GetError();
            // With no context Close returns at once, so a failed Open has to undo its own window
            // and subsystem here.
            SDL_DestroyWindow(_window);
            _window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
    }
    SDL_GL_MakeCurrent(_window, _context);
    // The app paces frames to the target frame rate itself.
    SDL_GL_SetSwapInterval(0);
    // On a high-DPI display the drawable can be larger than the window: 1280x720 at scale 2 gives
    // 2560x1440. The targets are made from this size, so it has to be read before CreateTargets.
    if (_showsWindow)
        SDL_GL_GetDrawableSize(_window, &_width, &_height);
    ++g_generation;
    CreateTargets();
    return true;
}

void GlDevice::Close() {
    // The context marks an open device, which makes a second Close harmless to the subsystem
    // count.
    if (!_context)
        return;
    // The GL names have to be deleted while their context still exists.
    DestroyTargets();
    SDL_GL_DeleteContext(_context);
    _context = nullptr;
    if (_window)
        SDL_DestroyWindow(_window);
    _window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Counting on close as well makes old handles stale at once, not just when another context
    // opens.
    ++g_generation;
}

void GlDevice::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == _width && height == _height)
        return;
    _width = width;
    _height = height;
    // Storage is allocated for a fixed size, so the targets are made anew. This needs the context
    // to be current and loses the last resolved frame.
    DestroyTargets();
    CreateTargets();
}

bool GlDevice::FollowWindow() {
    if (!_window || !_showsWindow)
        return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    // A window can report a size of zero, for example while minimised; the old targets are then
    // kept.
    if (w <= 0 || h <= 0 || (w == _width && h == _height))
        return false;
    Resize(w, h);
    return true;
}

void GlDevice::CreateTargets() {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // At most 4 samples: a driver limit of 2 gives 2, a limit of 8 still gives 4. Colour and depth
    // must use the same count or the framebuffer is incomplete.
    _samples = std::min(4, static_cast<int>(maxSamples));

    glGenRenderbuffers(1, &_msaaColor);
    glBindRenderbuffer(GL_RENDERBUFFER, _msaaColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_RGBA8, _width, _height);
    glGenRenderbuffers(1, &_msaaDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, _msaaDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_DEPTH_COMPONENT24, _width, _height);
    glGenFramebuffers(1, &_msaaFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _msaaFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _msaaDepth);

    // glReadPixels can't read a multisampled framebuffer, so the samples are averaged into this
    // plain one.
    glGenRenderbuffers(1, &_resolveColor);
    glBindRenderbuffer(GL_RENDERBUFFER, _resolveColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, _width, _height);
    glGenFramebuffers(1, &_resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _resolveFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _resolveColor);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlDevice::DestroyTargets() {
    glDeleteFramebuffers(1, &_msaaFbo);
    glDeleteFramebuffers(1, &_resolveFbo);
    glDeleteRenderbuffers(1, &_msaaColor);
    glDeleteRenderbuffers(1, &_msaaDepth);
    glDeleteRenderbuffers(1, &_resolveColor);
    // GL ignores the name 0 in its delete calls, so zeroed names can be deleted again without
    // effect.
    _msaaFbo = _resolveFbo = _msaaColor = _msaaDepth = _resolveColor = 0;
}

void GlDevice::BeginFrame() {
    glBindFramebuffer(GL_FRAMEBUFFER, _msaaFbo);
    glViewport(0, 0, _width, _height);
}

void GlDevice::EndFrame() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveFbo);
    // Resolving needs source and destination rectangles of equal size.
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (_showsWindow) {
        // The window gets a copy of the resolved frame, which stays readable after the swap, when
        // the back buffer's contents are undefined.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(_window);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlDevice::ReadPixels(std::vector<uint8_t>& rgba) {
    if (!_context)
        return false;
    // Widening before the multiplication keeps the product out of int range limits; 640x480 needs
    // 1,228,800 bytes.
    rgba.resize(static_cast<size_t>(_width) * _height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom; image files start at the top.
    size_t row = static_cast<size_t>(_width) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from both ends towards the middle. With height 5, rows 0 and 4 then 1 and 3
    // change places and row 2 stays.
    for (int y = 0; y < _height / 2; ++y) {
        uint8_t* a = rgba.data() + y * row;
        uint8_t* b = rgba.data() + (_height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return true;
}
