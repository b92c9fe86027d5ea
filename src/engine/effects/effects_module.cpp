/*
 * Keeps the running engine's lists of enabled effects and lines, steps the effects and supplies
 * their random numbers. Init must come before components are enabled, since they add themselves to
 * the active module's lists in OnEnable.
 */
#include "engine/effects/effects_module.h"

#include "platform/effects.h"

namespace {
EffectsModule* g_active = nullptr;
constexpr size_t RESERVED = 128;
// Mixes the game's seed so that the effects' sequence is unrelated to the game's.
constexpr uint64_t SEED_MIX = 0x9E3779B97F4A7C15ull;
}  // namespace

EffectsModule* EffectsModule::Active() {
    return g_active;
}

void EffectsModule::Init(const EngineConfig& config) {
    _effects.clear();
    _effects.reserve(RESERVED);
    _lines.clear();
    _lines.reserve(RESERVED);
    // The low bit is forced on because xorshift never leaves a state of 0.
    _randomState = (config.seed ^ SEED_MIX) | 1;
    g_active = this;
}

void EffectsModule::Shutdown() {
    _effects.clear();
    _lines.clear();
    if (g_active == this)
        g_active = nullptr;
}

void EffectsModule::Advance(float dt) {
    for (ParticleEffect* effect : _effects)
        effect->Simulate(dt);
}

float EffectsModule::Random01() {
    // xorshift64*
    _randomState ^= _randomState >> 12;
    _randomState ^= _randomState << 25;
    _randomState ^= _randomState >> 27;
    uint64_t bits = (_randomState * 2685821657736338717ull) >> 40;  // 24 bits
    // Dividing by 16777215 includes both ends: 0 gives 0 and 16777215 gives 1.
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}
