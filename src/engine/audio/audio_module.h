#pragma once
/// The sound facility of one engine run: the mixer, and in a window run the SDL audio device that
/// pulls from it. Headless runs and tests open no device; tests render the mixer themselves. Only
/// mixing reads samples, so a run that opens no device and renders nothing never synthesizes any.

#include "engine/audio/mixer.h"
#include "engine/core/engine.h"

class AudioModule final : public EngineModule {
public:
    /// The module of the running engine, or nullptr outside Init/Shutdown.
    static AudioModule* Active();

    void Init(const EngineConfig& config) override;
    void Shutdown() override;

    void Play(SoundEffect effect, float volume);
    void SetMuted(bool muted);
    bool IsMuted() const { return _mixer.IsMuted(); }
    bool HasDevice() const { return _device != 0; }
    /// Mixes `frames` stereo frames now (what the device would have played).
    void Render(float* out, int frames);
    /// The mixer's voices, read under the device's lock.
    unsigned StartCount();
    int PlayingVoices();
    bool IsPlaying(SoundEffect effect);

private:
    static void Fill(void* module, unsigned char* stream, int bytes);

    Mixer _mixer;
    unsigned _device = 0;
    bool _openedSubsystem = false;
};
