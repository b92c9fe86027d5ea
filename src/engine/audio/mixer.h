#pragma once
/// Mixes the playing effects and the music loop into interleaved stereo float frames. The sound
/// card's thread calls Render; the game thread starts voices (the audio module holds the lock
/// between them). Fixed voices: starting a sound allocates nothing. A voice holds the effect, not
/// its samples: the sound bank is made by the first Render, so a run that never mixes (headless)
/// never synthesizes it.

#include <array>
#include <cstddef>
#include <vector>

#include "platform/audio.h"

class Mixer {
public:
    static constexpr int VOICES = 16;

    /// Stops every voice and sets the music playing (or not).
    void Reset(bool music);
    void Play(SoundEffect effect, float volume);
    void SetMuted(bool muted);
    bool IsMuted() const { return _muted; }
    /// Writes `frames` stereo frames (2 × frames floats) into `out`.
    void Render(float* out, int frames);

    /// Sounds started since the last Reset (those dropped while muted do not count).
    unsigned StartCount() const { return _startCount; }
    /// How many voices are sounding; a voice frees itself when its effect has been mixed to the end.
    int PlayingVoices() const;
    /// Whether some voice is sounding `effect`.
    bool IsPlaying(SoundEffect effect) const;

private:
    struct Voice {
        bool playing = false;
        SoundEffect effect = SoundEffect::Click;
        size_t position = 0;
        float gain = 0;
        unsigned started = 0;
    };
    std::array<Voice, VOICES> _voices{};
    unsigned _startCount = 0;
    bool _muted = false;
    bool _music = false;
    size_t _musicPosition = 0;
};
