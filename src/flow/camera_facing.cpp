#include "flow/camera_facing.h"

#include <cstring>

#include "platform/math.h"

namespace {
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void CameraFacing::Turn(Transform& face, const Transform& camera) {
    // The turn reads the face's world position, its parent's rotation and the camera's position;
    // its own rotation does not enter it. Any change to those raises the world version of the face
    // or of the camera (the face's own turn included, which is why the version is read after it),
    // so while both versions stand the turn would set the very rotation the face already has.
    bool same = _face == &face && _camera == &camera;
    if (same && face.WorldVersion() == _faceVersion && camera.WorldVersion() == _cameraVersion)
        return;
    // A version also moves when a pose is written with the bits it had (a camera rig that has
    // caught up with its target, a bot that stands): when what the turn is made of kept its bits
    // and the face still has the rotation the last turn gave it, the turn would write that rotation
    // again. Only the versions of the face and what hangs under it (a bar's images, never a body,
    // collider or agent) would then move, and nothing reads those but this check.
    const Transform* parent = face.Parent();
    Vector3 facePosition = face.Position();
    Quaternion parentRotation = parent ? parent->Rotation() : Math::IDENTITY;
    Vector3 cameraPosition = camera.Position();
    if (!(same && parent == _parent && SameBits(facePosition, _facePosition) &&
          SameBits(parentRotation, _parentRotation) && SameBits(cameraPosition, _cameraPosition) &&
          SameBits(face.LocalRotation(), _turnedTo))) {
        face.LookAt(cameraPosition, Math::UP);
    }
    _face = &face;
    _camera = &camera;
    _parent = parent;
    _facePosition = facePosition;
    _parentRotation = parentRotation;
    _cameraPosition = cameraPosition;
    _turnedTo = face.LocalRotation();
    _faceVersion = face.WorldVersion();
    _cameraVersion = camera.WorldVersion();
}
