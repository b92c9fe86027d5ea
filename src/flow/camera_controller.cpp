#include "flow/camera_controller.h"

#include "platform/time.h"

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
    Vector3 p = GetTransform().InverseTransformPoint(target->Position());
    Vector3 goal = p + _followOffset;
    rig->SetLocalPosition(Math::Slerp(rig->LocalPosition(), goal, _followSmooth * Time::FixedDeltaTime()));
    if (!_isInited) {
        rig->SetLocalPosition(goal);
        rig->SetRotation(
            Math::LookRotation(target->Position() - rig->Position() + _followAimOffset, Math::UP));
        _isInited = true;
    }
}
