/*
 * Moves the camera's local position around the place recorded in Awake, by two sines whose size
 * shrinks evenly to zero. Shake passes a request to the published instance, StartShake accepts or
 * drops it, and Update uses up the time.
 */
#include "flow/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"

Ref<CameraShake> CameraShake::INSTANCE;

LK_REGISTER_COMPONENT(CameraShake, "CameraShake")
void CameraShake::Reflect(Reflector<CameraShake>& r) {
    r.Field("_frequency", &CameraShake::_frequency);
}

void CameraShake::Shake(float strength, float seconds) {
    if (CameraShake* shake = INSTANCE.Get())
        shake->StartShake(strength, seconds);
}

void CameraShake::Awake() {
    INSTANCE = this;
    _rest = GetTransform().LocalPosition();
}

void CameraShake::StartShake(float strength, float seconds) {
    if (seconds <= 0 || strength <= 0)
        return;
    // What remains of the running shake: strength 0.4 with 0.1 of 0.2 seconds left counts as 0.2,
    // so a new 0.3 replaces it and 0.1 is dropped.
    float current = _duration > 0 ? _strength * _left / _duration : 0;
    if (strength < current)
        return;
    _strength = strength;
    _duration = _left = seconds;
}

void CameraShake::Update() {
    if (_left <= 0)
        return;
    // Stopping at exactly 0 makes the last offset zero, which puts the camera back on _rest.
    _left = std::max(0.0f, _left - Time::DeltaTime());
    _phase += Time::DeltaTime() * _frequency * 6.2831853f;
    // Two sines of unrelated rates: a wobble that never repeats a straight line, with no draw from
    // the game's seeded random numbers.
    float amount = _strength * (_left / _duration);
    Vector3 offset{std::sin(_phase) * amount, std::sin(_phase * 1.37f + 1.1f) * amount * 0.8f, 0};
    GetTransform().SetLocalPosition(_rest + offset);
}
