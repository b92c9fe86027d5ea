/*
 * Lights the body's renderers from a single countdown, `_left`. Flash fills it, Update runs it
 * down and dims the light by the share that remains, and OnDisable clears it. Burst adds the
 * particles to a normal flash.
 */
#include "combat/hit_flash.h"

#include <algorithm>

#include "platform/time.h"

LK_REGISTER_COMPONENT(HitFlash, "HitFlash")
void HitFlash::Reflect(Reflector<HitFlash>& r) {
    r.Field("_color", &HitFlash::_color);
    r.Field("_duration", &HitFlash::_duration);
    r.Field("_killBurst", &HitFlash::_killBurst);
}

void HitFlash::Awake() {
    std::vector<MeshRenderer*> found;
    GetGameObject().GetComponentsInChildren(found, true);
    _renderers.assign(found.begin(), found.end());
}

void HitFlash::Update() {
    if (_left <= 0)
        return;
    // Stopping at exactly 0 gives the last step a share of 0, so the light is taken off before the
    // early return starts skipping frames. Halfway, 0.09 left of 0.18 lights at 0.5.
    _left = std::max(0.0f, _left - Time::DeltaTime());
    Light(_duration > 0 ? _left / _duration : 0);
}

void HitFlash::OnDisable() {
    // A pooled bot comes back unlit.
    _left = 0;
    Light(0);
}

void HitFlash::Flash() {
    _left = _duration;
    Light(1);
}

void HitFlash::Burst() {
    Flash();
    if (ParticleEffect* burst = _killBurst.Get())
        burst->Play();
}

void HitFlash::Light(float share) {
    Color light(_color.r * share, _color.g * share, _color.b * share, 1);
    for (const Ref<MeshRenderer>& ref : _renderers) {
        if (MeshRenderer* renderer = ref.Get())
            renderer->SetFlash(light);
    }
}
