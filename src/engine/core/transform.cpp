#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene.h"

namespace {
uint64_t g_transformVersion = 0;
}

LK_REGISTER_COMPONENT(Transform, "Transform")
void Transform::Reflect(Reflector<Transform>&) {}

uint64_t Transform::LatestWorldVersion() {
    return g_transformVersion;
}

void Transform::Invalidate() {
    _worldDirty = true;
    _worldVersion = ++g_transformVersion;
    for (Transform* child : _children)
        child->Invalidate();
}

void Transform::UpdateWorld() const {
    if (!_worldDirty)
        return;
    Matrix4 local = glm::translate(Matrix4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                    glm::scale(Matrix4(1.0f), _localScale);
    if (_parent) {
        _parent->UpdateWorld();
        _localToWorld = _parent->_localToWorld * local;
        _worldRotation = glm::normalize(_parent->_worldRotation * _localRotation);
    } else {
        _localToWorld = local;
        _worldRotation = _localRotation;
    }
    _worldPosition = Vector3(_localToWorld[3]);
    _worldDirty = false;
}

Vector3 Transform::Position() const {
    UpdateWorld();
    return _worldPosition;
}

void Transform::SetPosition(const Vector3& position) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(position) : position);
}

Quaternion Transform::Rotation() const {
    UpdateWorld();
    return _worldRotation;
}

void Transform::SetRotation(const Quaternion& rotation) {
    SetLocalRotation(_parent ? glm::normalize(Math::Inverse(_parent->Rotation()) * rotation) : rotation);
}

void Transform::SetLocalPosition(const Vector3& position) {
    _localPosition = position;
    Invalidate();
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    _localRotation = glm::normalize(rotation);
    Invalidate();
}

void Transform::SetLocalScale(const Vector3& scale) {
    _localScale = scale;
    Invalidate();
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    if (_parent) {
        _localPosition = _parent->InverseTransformPoint(position);
        _localRotation = glm::normalize(Math::Inverse(_parent->Rotation()) * rotation);
    } else {
        _localPosition = position;
        _localRotation = glm::normalize(rotation);
    }
    Invalidate();
}

Vector3 Transform::LossyScale() const {
    Vector3 scale = _localScale;
    for (const Transform* t = _parent; t; t = t->_parent)
        scale *= t->_localScale;
    return scale;
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    Vector3 direction = target - Position();
    if (Math::IsZero(direction))
        return;
    SetRotation(Math::LookRotation(direction, up));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    UpdateWorld();
    return Vector3(_localToWorld * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    UpdateWorld();
    return Vector3(glm::inverse(_localToWorld) * Vector4(world, 1.0f));
}

const Matrix4& Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return _localToWorld;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            current = current->_parent;
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* child : current->_children) {
            if (child->GetGameObject().Name() == name) {
                next = child;
                break;
            }
        }
        current = next;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->_parent)
        t = t->_parent;
    return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent) {
        if (t == &ancestor)
            return true;
    }
    return false;
}
