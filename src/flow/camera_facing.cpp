#include "flow/camera_facing.h"

#include "platform/math.h"

void CameraFacing::Turn(Transform& face, const Transform& camera) {
    // The turn reads the face's world position, its parent's rotation and the camera's position;
    // its own rotation does not enter it. Any change to those raises the world version of the face
    // or of the camera (the face's own turn included, which is why the version is read after it),
    // so while both versions stand the turn would set the very rotation the face already has.
    if (_face == &face && _camera == &camera && face.WorldVersion() == _faceVersion &&
        camera.WorldVersion() == _cameraVersion) {
        return;
    }
    face.LookAt(camera.Position(), Math::UP);
    _face = &face;
    _camera = &camera;
    _faceVersion = face.WorldVersion();
    _cameraVersion = camera.WorldVersion();
}
