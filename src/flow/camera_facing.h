#pragma once
/// Keeps a floating face (a hit-point bar, the bear's charge readout) turned to the camera: turns it
/// only when it or the camera has moved since its last turn, as the same poses give the same turn.

#include <cstdint>

#include "platform/scene.h"

class CameraFacing {
public:
    /// Turns `face` to look at `camera` with world up, unless neither has moved since the last call.
    void Turn(Transform& face, const Transform& camera);

private:
    const Transform* _face = nullptr;
    const Transform* _camera = nullptr;
    uint64_t _faceVersion = 0;
    uint64_t _cameraVersion = 0;
    // What the last turn was made of, and the local rotation it left.
    const Transform* _parent = nullptr;
    Vector3 _facePosition{0, 0, 0};
    Quaternion _parentRotation{1, 0, 0, 0};
    Vector3 _cameraPosition{0, 0, 0};
    Quaternion _turnedTo{1, 0, 0, 0};
};
