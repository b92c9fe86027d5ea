/*
 * Two threads share one mixer here. Game code comes in through the free functions in Audio, which
 * forward to the module that Init made active, and SDL's thread comes in through Fill. Init resets
 * the mixer before the device exists, and Shutdown closes the device before it forgets the module.
 * With no device open, _device is 0 and the same calls run without a lock, so a failed open still
 * leaves a working, silent module.
 */
#include "engine/audio/audio_module.h"

#include <SDL.h>

#include "engine/audio/sound_bank.h"
#include "platform/log.h"

namespace {
AudioModule* g_active = nullptr;

/// Holds the device's lock, so the sound card's thread never sees a voice half set.
class DeviceLock {
public:
    explicit DeviceLock(unsigned device) : _device(device) {
        if (_device)
            SDL_LockAudioDevice(_device);
    }
    ~DeviceLock() {
        if (_device)
            SDL_UnlockAudioDevice(_device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    unsigned _device;
};
}  // namespace

AudioModule* AudioModule::Active() {
    return g_active;
}

void AudioModule::Init(const EngineConfig& config) {
    g_active = this;
    _device = 0;
    _openedSubsystem = false;
    bool window = config.display == Display::Window;
    _mixer.Reset(window);
    _mixer.SetMuted(false);
    if (!window || !config.soundCard)
        return;
    // The subsystem is started only if it is not running yet, and _openedSubsystem remembers that,
    // so Shutdown quits only what this module started.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Warn(std::string("sound: no audio (") + SDL_GetError() + "); playing silently");
            return;
        }
        _openedSubsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = SoundBank::SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioModule::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The last 0 allows no changes to the format, so SDL converts for the hardware and Fill can
    // count on stereo floats at the bank's rate. A device opens paused.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (_device == 0) {
        Log::Warn(std::string("sound: no audio device (") + SDL_GetError() + "); playing silently");
        return;
    }
    // The card will pull samples: make them here, on the game thread, while the device is paused.
    SoundBank::Prepare();
    SDL_PauseAudioDevice(_device, 0);
}

void AudioModule::Shutdown() {
    // Closing ends the callbacks, which hold a raw pointer to this module.
    if (_device)
        SDL_CloseAudioDevice(_device);
    _device = 0;
    if (_openedSubsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _openedSubsystem = false;
    // Another module's Init may have taken over the pointer since; only its current holder clears
    // it.
    if (g_active == this)
        g_active = nullptr;
}

void AudioModule::Play(SoundEffect effect, float volume) {
    DeviceLock lock(_device);
    _mixer.Play(effect, volume);
}

void AudioModule::SetMuted(bool muted) {
    DeviceLock lock(_device);
    _mixer.SetMuted(muted);
}

void AudioModule::Render(float* out, int frames) {
    DeviceLock lock(_device);
    _mixer.Render(out, frames);
}

unsigned AudioModule::StartCount() {
    DeviceLock lock(_device);
    return _mixer.StartCount();
}

int AudioModule::PlayingVoices() {
    DeviceLock lock(_device);
    return _mixer.PlayingVoices();
}

bool AudioModule::IsPlaying(SoundEffect effect) {
    DeviceLock lock(_device);
    return _mixer.IsPlaying(effect);
}

void AudioModule::Fill(void* module, unsigned char* stream, int bytes) {
    // SDL holds the device lock around this call.
    auto* self = static_cast<AudioModule*>(module);
    // A stereo frame is two floats, 8 bytes, so a stream of 8192 bytes asks for 1024 frames.
    self->_mixer.Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

namespace Audio {
// With no active module, Play and SetMuted do nothing and IsMuted answers false.
void Play(SoundEffect effect, float volume) {
    if (g_active)
        g_active->Play(effect, volume);
}
void SetMuted(bool muted) {
    if (g_active)
        g_active->SetMuted(muted);
}
bool IsMuted() {
    return g_active && g_active->IsMuted();
}
}  // namespace Audio
