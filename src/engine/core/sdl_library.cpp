// SDL2 is loaded when the first SDL call is made, not when the program starts: a plain headless
// run (the simulator, most tests) makes none, and the library with the ~50 it pulls in (X11,
// Wayland, PulseAudio, ALSA, ...) costs about 4 ms of start-up to map and relocate. The engine calls
// SDL as usual; each function below forwards to the real library's, looked up on its first call.
// A new SDL call in the engine needs its forwarder here (the link says which one is missing).
// Without the library, the subsystem calls fail and SDL_GetError says why, so a window run reports
// it the way it reports a missing display.

#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace {

constexpr const char* LIBRARY = "libSDL2-2.0.so.0";

struct Library {
    void* handle = nullptr;
    std::string error;
    Library() {
        handle = dlopen(LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            error = std::string("SDL2 could not be loaded: ") + (why ? why : LIBRARY);
        }
    }
};

const Library& TheLibrary() {
    static const Library library;
    return library;
}

template <class F>
F Resolve(const char* name) {
    const Library& library = TheLibrary();
    return library.handle ? reinterpret_cast<F>(dlsym(library.handle, name)) : nullptr;
}

}  // namespace

// Each forwarder is checked against its declaration in SDL.h. Without the library, the calls that
// report failure fail; the rest are unreachable then (nothing opens) and do nothing.
#define LK_SDL_REAL(NAME) static const auto real = Resolve<decltype(&NAME)>(#NAME)

// Start and stop.
int SDL_InitSubSystem(Uint32 flags) {
    LK_SDL_REAL(SDL_InitSubSystem);
    return real ? real(flags) : -1;
}
void SDL_QuitSubSystem(Uint32 flags) {
    LK_SDL_REAL(SDL_QuitSubSystem);
    if (real)
        real(flags);
}
Uint32 SDL_WasInit(Uint32 flags) {
    LK_SDL_REAL(SDL_WasInit);
    return real ? real(flags) : 0;
}
const char* SDL_GetError(void) {
    LK_SDL_REAL(SDL_GetError);
    return real ? real() : TheLibrary().error.c_str();
}

// The window and its GL context.
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    LK_SDL_REAL(SDL_CreateWindow);
    return real ? real(title, x, y, w, h, flags) : nullptr;
}
void SDL_DestroyWindow(SDL_Window* window) {
    LK_SDL_REAL(SDL_DestroyWindow);
    if (real)
        real(window);
}
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    LK_SDL_REAL(SDL_GetWindowSize);
    if (real)
        real(window, w, h);
}
int SDL_GetDesktopDisplayMode(int displayIndex, SDL_DisplayMode* mode) {
    LK_SDL_REAL(SDL_GetDesktopDisplayMode);
    return real ? real(displayIndex, mode) : -1;
}
int SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
    LK_SDL_REAL(SDL_GL_SetAttribute);
    return real ? real(attr, value) : -1;
}
SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
    LK_SDL_REAL(SDL_GL_CreateContext);
    return real ? real(window) : nullptr;
}
void SDL_GL_DeleteContext(SDL_GLContext context) {
    LK_SDL_REAL(SDL_GL_DeleteContext);
    if (real)
        real(context);
}
int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
    LK_SDL_REAL(SDL_GL_MakeCurrent);
    return real ? real(window, context) : -1;
}
int SDL_GL_SetSwapInterval(int interval) {
    LK_SDL_REAL(SDL_GL_SetSwapInterval);
    return real ? real(interval) : -1;
}
void SDL_GL_GetDrawableSize(SDL_Window* window, int* w, int* h) {
    LK_SDL_REAL(SDL_GL_GetDrawableSize);
    if (real)
        real(window, w, h);
}
void SDL_GL_SwapWindow(SDL_Window* window) {
    LK_SDL_REAL(SDL_GL_SwapWindow);
    if (real)
        real(window);
}

// Events, keys and game controllers.
int SDL_PollEvent(SDL_Event* event) {
    LK_SDL_REAL(SDL_PollEvent);
    return real ? real(event) : 0;
}
const Uint8* SDL_GetKeyboardState(int* numkeys) {
    LK_SDL_REAL(SDL_GetKeyboardState);
    if (real)
        return real(numkeys);
    static const Uint8 none[SDL_NUM_SCANCODES] = {};
    if (numkeys)
        *numkeys = SDL_NUM_SCANCODES;
    return none;
}
SDL_GameController* SDL_GameControllerOpen(int joystick_index) {
    LK_SDL_REAL(SDL_GameControllerOpen);
    return real ? real(joystick_index) : nullptr;
}
void SDL_GameControllerClose(SDL_GameController* gamecontroller) {
    LK_SDL_REAL(SDL_GameControllerClose);
    if (real)
        real(gamecontroller);
}
SDL_Joystick* SDL_GameControllerGetJoystick(SDL_GameController* gamecontroller) {
    LK_SDL_REAL(SDL_GameControllerGetJoystick);
    return real ? real(gamecontroller) : nullptr;
}
SDL_JoystickID SDL_JoystickInstanceID(SDL_Joystick* joystick) {
    LK_SDL_REAL(SDL_JoystickInstanceID);
    return real ? real(joystick) : -1;
}
int SDL_GameControllerRumble(SDL_GameController* gamecontroller, Uint16 low_frequency_rumble,
                             Uint16 high_frequency_rumble, Uint32 duration_ms) {
    LK_SDL_REAL(SDL_GameControllerRumble);
    return real ? real(gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms) : -1;
}

// The sound card.
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
    LK_SDL_REAL(SDL_OpenAudioDevice);
    return real ? real(device, iscapture, desired, obtained, allowed_changes) : 0;
}
void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) {
    LK_SDL_REAL(SDL_CloseAudioDevice);
    if (real)
        real(dev);
}
void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) {
    LK_SDL_REAL(SDL_PauseAudioDevice);
    if (real)
        real(dev, pause_on);
}
void SDL_LockAudioDevice(SDL_AudioDeviceID dev) {
    LK_SDL_REAL(SDL_LockAudioDevice);
    if (real)
        real(dev);
}
void SDL_UnlockAudioDevice(SDL_AudioDeviceID dev) {
    LK_SDL_REAL(SDL_UnlockAudioDevice);
    if (real)
        real(dev);
}
