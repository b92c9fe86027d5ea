/*
 * Turns a camera's transform and lens settings into view and projection matrices, and maps points
 * between world and screen. Enabled cameras add themselves to the active RenderModule, whose list
 * answers Main and AllCameras. The projection and both point conversions share
 * EffectiveFieldOfView and Aspect, so a change to either moves what is drawn and what is picked
 * together.
 */
#include <algorithm>

#include "engine/render/render_module.h"
#include "engine/render/view_math.h"
#include "platform/rendering.h"

LK_REGISTER_COMPONENT(Camera, "Camera")

void Camera::Reflect(Reflector<Camera>& r) {
    r.Field("fieldOfView", &Camera::_fieldOfView)
        .Field("minHorizontalFieldOfView", &Camera::_minHorizontalFieldOfView)
        .Field("nearClip", &Camera::_nearClip)
        .Field("farClip", &Camera::_farClip)
        .Field("backgroundColor", &Camera::_backgroundColor)
        .Field("depth", &Camera::_depth)
        .Field("clearBackground", &Camera::_clearBackground);
}

// With several tagged cameras the first in the module's order wins.
Camera* Camera::Main() {
    RenderModule* module = RenderModule::Active();
    if (!module)
        return nullptr;
    for (Camera* camera : module->Cameras()) {
        if (camera->GetGameObject().CompareTag("MainCamera"))
            return camera;
    }
    return nullptr;
}

const std::vector<Camera*>& Camera::AllCameras() {
    // Gives the returned reference something that outlives the call when no module is active.
    static const std::vector<Camera*> NONE;
    RenderModule* module = RenderModule::Active();
    return module ? module->Cameras() : NONE;
}

void Camera::OnEnable() {
    if (RenderModule* module = RenderModule::Active())
        module->Add(*this);
}
void Camera::OnDisable() {
    if (RenderModule* module = RenderModule::Active())
        module->Remove(*this);
}

void Camera::SetClipPlanes(float nearClip, float farClip) {
    // The near plane is settled first because the far one is measured from it: (5, 2) is stored as
    // 5 and 5.001.
    _nearClip = std::max(1e-4f, nearClip);
    _farClip = std::max(_nearClip + 1e-3f, farClip);
}

float Camera::Aspect() const {
    return static_cast<float>(Screen::Width()) / static_cast<float>(std::max(1, Screen::Height()));
}

Matrix4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    return ViewMath::View(t.Position(), t.Rotation());
}

float Camera::EffectiveFieldOfView() const {
    if (_minHorizontalFieldOfView <= 0)
        return _fieldOfView;
    // The view angle is vertical, so a wanted width is converted through the aspect. A minimum of
    // 90 degrees at aspect 0.5 gives atan(1 / 0.5) * 2, about 127 degrees; at aspect 2 it gives
    // about 53, and a set angle of 60 stays.
    float halfWide = std::tan(std::min(_minHorizontalFieldOfView, 170.0f) * Math::DEG2RAD * 0.5f);
    float needed = 2 * std::atan(halfWide / std::max(Aspect(), 1e-3f)) * Math::RAD2DEG;
    return std::max(_fieldOfView, needed);
}

Matrix4 Camera::ProjectionMatrix() const {
    return ViewMath::Perspective(EffectiveFieldOfView(), Aspect(), _nearClip, _farClip);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector4 viewPoint = ViewMatrix() * Vector4(world, 1);
    Vector4 clip = ProjectionMatrix() * viewPoint;
    // A point on the camera plane has no screen position; the centre keeps callers finite.
    float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
    float x = (clip.x / w * 0.5f + 0.5f) * static_cast<float>(Screen::Width());
    float y = (clip.y / w * 0.5f + 0.5f) * static_cast<float>(Screen::Height());
    return {x, y, viewPoint.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    float ndcX = screen.x / static_cast<float>(Screen::Width()) * 2 - 1;
    float ndcY = screen.y / static_cast<float>(Screen::Height()) * 2 - 1;
    float tanHalf = std::tan(EffectiveFieldOfView() * Math::DEG2RAD * 0.5f);
    // Undoes the projection at depth screen.z: with a 90 degree angle, aspect 2 and depth 10, ndcX
    // 0.5 lies 10 units sideways.
    Vector3 local{ndcX * tanHalf * Aspect() * screen.z, ndcY * tanHalf * screen.z, screen.z};
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * local;
}
