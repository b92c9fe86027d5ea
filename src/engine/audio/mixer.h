#pragma once
/// Mixes the playing effects and the music loop into interleaved stereo float frames. The sound
/// card's thread calls Render; the game thread starts voices (the audio module holds the lock
/// between them). Fixed voices: starting a sound allocates nothing.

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

private:
    struct Voice {
        const std::vector<float>* samples = nullptr;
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
