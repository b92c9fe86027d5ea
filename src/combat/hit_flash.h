#pragma once
/// Shows a strike on a bot or on the character: its body lights up for a moment and fades back,
/// and a kill throws a small burst of particles. The hit points call it; nothing else.

#include <vector>

#include "platform/effects.h"
#include "platform/rendering.h"
#include "platform/scene.h"

class HitFlash : public Component {
    LK_COMPONENT(HitFlash)
public:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

    /// Lights the body up; the light fades over `_duration`.
    void Flash();
    /// A kill: the flash and the burst of particles.
    void Burst();
    bool IsFlashing() const { return _left > 0; }

private:
    void Light(float share);

    Color _color{1, 0.85f, 0.75f, 1};  // added light at the start of the flash
    float _duration = 0.18f;
    Ref<ParticleEffect> _killBurst;
    std::vector<Ref<MeshRenderer>> _renderers;
    float _left = 0;
};
