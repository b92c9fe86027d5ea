#pragma once
/// Keeps the camera rig at a fixed offset from the player character, easing toward it each physics
/// step, and turns the rig toward the character once.

#include "flow/constants.h"
#include "platform/scene.h"

class CameraController : public Component {
    LK_COMPONENT(CameraController)
public:
    void FixedUpdate() override;

private:
    /// The character is spawned at run time, so a scene cannot name it: an unset target is the
    /// object tagged "Player", taken once it exists.
    Transform* Target();

    Constants::CameraMode _cameraMode = Constants::CameraMode::Follow;
    Ref<Transform> _cameraFollower;
    Ref<Transform> _target;
    Vector3 _followAimOffset{0, 0, 0};
    Vector3 _followOffset{0, 0, 0};
    float _followSmooth = 0;
    bool _isInited = false;
    // What the last ease was made of, when it left the rig where it was.
    bool _resting = false;
    struct Rest {
        Vector3 targetAt{0, 0, 0};
        uint64_t selfVersion = 0;
        Vector3 rigAt{0, 0, 0};
    } _rest;
};
