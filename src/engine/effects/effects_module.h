#pragma once
/// The effects facility of one engine run: the lists of enabled particle effects and lines that
/// the renderer draws, and the per-frame particle simulation (after animation and navigation).

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"

class ParticleEffect;
class LineRenderer;

class EffectsModule final : public EngineModule {
public:
    /// The module of the running engine, or nullptr outside Init/Shutdown.
    static EffectsModule* Active();

    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// Moves the particles of every enabled effect.
    void Advance(float dt);

    std::vector<ParticleEffect*>& Effects() { return _effects; }
    std::vector<LineRenderer*>& Lines() { return _lines; }
    /// Uniform in 0..1 from the effects' own generator, so that effects never shift the game's
    /// seeded random sequence.
    float Random01();

private:
    std::vector<ParticleEffect*> _effects;
    std::vector<LineRenderer*> _lines;
    uint64_t _randomState = 1;
};
