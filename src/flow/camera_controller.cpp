#include "flow/camera_controller.h"

#include <cstring>

#include "platform/time.h"

namespace {
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

LK_REGISTER_COMPONENT(CameraController, "CameraController")
void CameraController::Reflect(Reflector<CameraController>& r) {
    r.Field("_cameraMode", &CameraController::_cameraMode);
    r.Field("_cameraFollower", &CameraController::_cameraFollower);
    r.Field("_target", &CameraController::_target);
    r.Field("_followAimOffset", &CameraController::_followAimOffset);
    r.Field("_followOffset", &CameraController::_followOffset);
    r.Field("_followSmooth", &CameraController::_followSmooth);
}

Transform* CameraController::Target() {
    if (!_target) {
        if (GameObject* player = GameObject::FindWithTag(Constants::Tags::PLAYER))
            _target = &player->GetTransform();
    }
    return _target.Get();
}

void CameraController::FixedUpdate() {
    if (_cameraMode != Constants::CameraMode::Follow)
        return;
    Transform* target = Target();
    Transform* rig = _cameraFollower.Get();
    if (!target || !rig)
        return;
    Vector3 targetAt = target->Position();
    // A rig that came to rest (its last ease left it where it was) with the character, this
    // controller and the rig's place as they were then would be eased from the same place to the
    // same goal, and written where it stands again. Only the versions of the camera would move,
    // which no body, collider or agent reads (and a face turned to it sees the same camera).
    const Transform& self = GetTransform();
    if (_resting && SameBits(targetAt, _rest.targetAt) && self.WorldVersion() == _rest.selfVersion &&
        SameBits(rig->LocalPosition(), _rest.rigAt)) {
        return;
    }
    Vector3 p = self.InverseTransformPoint(targetAt);
    Vector3 goal = p + _followOffset;
    Vector3 from = rig->LocalPosition();
    Vector3 eased = Math::Slerp(from, goal, _followSmooth * Time::FixedDeltaTime());
    rig->SetLocalPosition(eased);
    _resting = _isInited && SameBits(eased, from);
    _rest = {targetAt, self.WorldVersion(), eased};
    if (!_isInited) {
        rig->SetLocalPosition(goal);
        rig->SetRotation(
            Math::LookRotation(target->Position() - rig->Position() + _followAimOffset, Math::UP));
        _isInited = true;
    }
}
