#pragma once
/// A light shake of the main camera when something heavy lands: an item on the climbers, the
/// bear's splash. It offsets the camera from its rest place inside the rig and settles back; the
/// rig's follow is untouched.

#include "platform/scene.h"

class CameraShake : public Component {
    LK_COMPONENT(CameraShake)
public:
    static Ref<CameraShake> INSTANCE;

    /// Shakes the published camera by up to `strength` units for `seconds` (the stronger shake
    /// wins while one runs); nothing without one.
    static void Shake(float strength, float seconds);

    void Awake() override;
    void Update() override;

    bool IsShaking() const { return _left > 0; }

private:
    void StartShake(float strength, float seconds);

    float _frequency = 28;  // wobbles per second
    Vector3 _rest{0, 0, 0};
    float _strength = 0;
    float _duration = 0;
    float _left = 0;
    float _phase = 0;
};
