#include "engine/audio/sound_bank.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {
constexpr float TAU = 6.28318530718f;
constexpr float RATE = static_cast<float>(SoundBank::SAMPLE_RATE);

/// A small generator of its own, so that sounds never shift the game's seeded random numbers.
struct Noise {
    uint32_t state = 0x9e3779b9u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

std::vector<float> Silence(float seconds) {
    return std::vector<float>(static_cast<size_t>(seconds * RATE), 0.0f);
}

/// Fast attack, exponential fall: the shape of a hit.
float Decay(float t, float attack, float fall) {
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) * fall);
}

/// A sine whose pitch glides from `from` to `to` Hz over the sound, added into `out`.
void AddSweep(std::vector<float>& out, float from, float to, float gain, float fall, float start = 0) {
    float phase = 0;
    size_t first = static_cast<size_t>(start * RATE);
    float length = static_cast<float>(out.size() - first) / RATE;
    for (size_t i = first; i < out.size(); ++i) {
        float t = static_cast<float>(i - first) / RATE;
        float k = length > 0 ? t / length : 0;
        float f = from * std::pow(to / from, k);
        phase += TAU * f / RATE;
        out[i] += std::sin(phase) * gain * Decay(t, 0.003f, fall);
    }
}

/// Noise through a one-pole low pass (`cutoff` 0..1, higher is brighter), added into `out`.
void AddNoise(std::vector<float>& out, float gain, float fall, float cutoff, float start = 0,
              uint32_t seed = 1) {
    Noise noise{0x9e3779b9u * seed};
    float low = 0;
    for (size_t i = static_cast<size_t>(start * RATE); i < out.size(); ++i) {
        float t = static_cast<float>(i) / RATE - start;
        low += cutoff * (noise.Next() - low);
        out[i] += low * gain * Decay(t, 0.002f, fall);
    }
}

/// A plucked note: a sine with a little second harmonic, from `start` for `seconds`.
void AddNote(std::vector<float>& out, float hz, float start, float seconds, float gain) {
    size_t first = static_cast<size_t>(start * RATE);
    size_t last = std::min(out.size(), first + static_cast<size_t>(seconds * RATE));
    for (size_t i = first; i < last; ++i) {
        float t = static_cast<float>(i - first) / RATE;
        float release = std::min(1.0f, (seconds - t) * 40.0f);  // no click at the note's end
        float v = std::sin(TAU * hz * t) + 0.3f * std::sin(TAU * 2 * hz * t);
        out[i] += v * gain * Decay(t, 0.005f, 5.0f) * release;
    }
}

/// A growl: a buzzing saw with a slow wobble.
void AddGrowl(std::vector<float>& out, float hz, float gain) {
    float phase = 0;
    float length = static_cast<float>(out.size()) / RATE;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = static_cast<float>(i) / RATE;
        float f = hz * (1.0f + 0.08f * std::sin(TAU * 6 * t)) * (1.0f + 0.3f * t / length);
        phase += f / RATE;
        float saw = 2.0f * (phase - std::floor(phase)) - 1.0f;
        float envelope = std::min(1.0f, t * 8) * std::min(1.0f, (length - t) * 4);
        out[i] += saw * gain * envelope;
    }
}

float Note(int semitonesFromA4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

/// Notes (semitones from A4) one `step` apart; each rings for two steps, the last for four.
std::vector<float> Melody(std::initializer_list<int> notes, float step, float gain) {
    float length = step * static_cast<float>(notes.size() + 3);
    std::vector<float> s = Silence(length);
    float at = 0;
    for (int note : notes) {
        AddNote(s, Note(note), at, std::min(2 * step, length - at), gain);
        at += step;
    }
    AddNote(s, Note(*(notes.end() - 1)), at - step, 4 * step, gain * 0.5f);
    return s;
}

/// A hit: a falling thump under a burst of filtered noise.
struct Hit {
    float seconds;
    float fromHz, toHz, thump, thumpFall;
    float noise, noiseFall, brightness;
    uint32_t seed;
};

std::vector<float> MakeHit(const Hit& hit) {
    std::vector<float> s = Silence(hit.seconds);
    AddSweep(s, hit.fromHz, hit.toHz, hit.thump, hit.thumpFall);
    if (hit.noise > 0)
        AddNoise(s, hit.noise, hit.noiseFall, hit.brightness, 0, hit.seed);
    return s;
}

std::vector<float> Make(SoundEffect effect) {
    switch (effect) {
        case SoundEffect::Kick:
            return MakeHit({0.18f, 170, 55, 0.9f, 22, 0.35f, 60, 0.5f, 1});
        case SoundEffect::ItemHitsBot:
            return MakeHit({0.25f, 140, 60, 0.7f, 18, 0.6f, 25, 0.35f, 2});
        case SoundEffect::BotFalls:
            return MakeHit({0.55f, 900, 180, 0.3f, 3, 0, 0, 0, 0});
        case SoundEffect::PlayerStrike:
            return MakeHit({0.14f, 220, 90, 0.6f, 30, 0.5f, 30, 0.6f, 3});
        case SoundEffect::BotStrike:
            return MakeHit({0.14f, 130, 70, 0.6f, 28, 0.35f, 35, 0.3f, 4});
        case SoundEffect::Splash:
            return MakeHit({0.9f, 90, 35, 0.8f, 6, 0.8f, 4, 0.25f, 5});
        case SoundEffect::BatteryPicked:
            return Melody({12, 19}, 0.07f, 0.35f);
        case SoundEffect::BatteryHanded:
            return Melody({7, 12, 16}, 0.08f, 0.3f);
        case SoundEffect::Win:
            return Melody({3, 7, 10, 15}, 0.15f, 0.3f);
        case SoundEffect::Lose:
            return Melody({-2, -6, -9}, 0.25f, 0.3f);
        case SoundEffect::BearWakes: {
            std::vector<float> s = Silence(0.8f);
            AddGrowl(s, 68, 0.35f);
            return s;
        }
        case SoundEffect::Click:
        case SoundEffect::Count:
            break;
    }
    return MakeHit({0.03f, 2400, 1600, 0.25f, 120, 0, 0, 0, 0});
}

std::vector<float> MakeMusic() {
    // Four chords of two seconds (A minor, F, C, G), soft plucks on the beat and a bass note.
    const int chords[4][3] = {{-12, -9, -5}, {-16, -12, -9}, {-21, -17, -14}, {-14, -10, -7}};
    constexpr float BAR = 2.0f;
    std::vector<float> s = Silence(4 * BAR);
    for (int bar = 0; bar < 4; ++bar) {
        float start = static_cast<float>(bar) * BAR;
        AddNote(s, Note(chords[bar][0] - 12), start, BAR, 0.25f);
        for (int beat = 0; beat < 4; ++beat) {
            float at = start + static_cast<float>(beat) * BAR / 4;
            AddNote(s, Note(chords[bar][beat % 3]), at, BAR / 4, 0.12f);
            AddNote(s, Note(chords[bar][(beat + 1) % 3] + 12), at + BAR / 8, BAR / 8, 0.05f);
        }
    }
    return s;
}

std::atomic<bool> g_made{false};

struct Bank {
    std::array<std::vector<float>, static_cast<size_t>(SoundEffect::Count) + 1> effects;
    std::vector<float> music;
    Bank() {
        for (size_t i = 0; i < effects.size(); ++i)
            effects[i] = Make(static_cast<SoundEffect>(i));
        music = MakeMusic();
        g_made = true;
    }
};

const Bank& TheBank() {
    static const Bank bank;
    return bank;
}
}  // namespace

namespace SoundBank {
const std::vector<float>& Effect(SoundEffect effect) {
    size_t index = std::min(static_cast<size_t>(effect), static_cast<size_t>(SoundEffect::Count));
    return TheBank().effects[index];
}
const std::vector<float>& Music() {
    return TheBank().music;
}
void Prepare() {
    TheBank();
}
bool IsMade() {
    return g_made;
}
}  // namespace SoundBank
