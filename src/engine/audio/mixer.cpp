/*
 * Sounds are mixed one frame at a time: Play claims a voice, and Render adds up the music and the
 * playing voices and squeezes the sum into range. Each voice and the music keep their read
 * position between calls, so a buffer may end in the middle of a sound and the next one carries on
 * from there. Nothing here locks, so the caller must keep the calls apart.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/sound_bank.h"

namespace {
constexpr float EFFECTS_GAIN = 0.6f;
// The music sits well under the effects.
constexpr float MUSIC_GAIN = 0.18f;
}  // namespace

// The muted flag survives a reset; AudioModule::Init clears it separately.
void Mixer::Reset(bool music) {
    _voices = {};
    _startCount = 0;
    _music = music;
    _musicPosition = 0;
}

void Mixer::Play(SoundEffect effect, float volume) {
    if (_muted || volume <= 0)
        return;
    // A free voice, else the one that started longest ago.
    Voice* chosen = &_voices[0];
    for (Voice& voice : _voices) {
        if (!voice.playing) {
            chosen = &voice;
            break;
        }
        // Start numbers grow with each sound, so the smallest is the oldest: with all 16 voices
        // busy, a 17th sound cuts off number 1.
        if (voice.started < chosen->started)
            chosen = &voice;
    }
    chosen->playing = true;
    chosen->effect = effect;
    chosen->position = 0;
    // The cap on volume limits a voice's gain to 4 × 0.6 = 2.4.
    chosen->gain = std::min(volume, 4.0f) * EFFECTS_GAIN;
    chosen->started = ++_startCount;
}

void Mixer::SetMuted(bool muted) {
    _muted = muted;
    // Muting ends the effects for good, while the music resumes where it stopped, because a muted
    // Render returns before moving its position.
    if (muted) {
        for (Voice& voice : _voices)
            voice.playing = false;
    }
}

int Mixer::PlayingVoices() const {
    return static_cast<int>(
        std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.playing; }));
}

bool Mixer::IsPlaying(SoundEffect effect) const {
    return std::any_of(_voices.begin(), _voices.end(),
                       [effect](const Voice& v) { return v.playing && v.effect == effect; });
}

void Mixer::Render(float* out, int frames) {
    // Silence goes in first, so a muted call still fills the whole buffer.
    std::fill(out, out + 2 * static_cast<size_t>(std::max(0, frames)), 0.0f);
    if (_muted)
        return;
    // The samples are looked up once per call (the first lookup makes the bank).
    const std::vector<float>& music = SoundBank::Music();
    std::array<const std::vector<float>*, VOICES> samples{};
    for (size_t v = 0; v < _voices.size(); ++v) {
        // Idle voices keep a null pointer here; the frame loop skips them by the same flag.
        if (_voices[v].playing)
            samples[v] = &SoundBank::Effect(_voices[v].effect);
    }
    for (int i = 0; i < frames; ++i) {
        float sum = 0;
        if (_music && !music.empty()) {
            sum += music[_musicPosition] * MUSIC_GAIN;
            _musicPosition = (_musicPosition + 1) % music.size();
        }
        for (size_t v = 0; v < _voices.size(); ++v) {
            Voice& voice = _voices[v];
            if (!voice.playing)
                continue;
            sum += (*samples[v])[voice.position] * voice.gain;
            if (++voice.position >= samples[v]->size())
                voice.playing = false;
        }
        // A soft knee instead of hard clipping when several loud effects meet.
        float v = std::tanh(sum);
        // Both channels get the same value, within -1 to 1: a sum of 2.4 comes out as about 0.98.
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
}
