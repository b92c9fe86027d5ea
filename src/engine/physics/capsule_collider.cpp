/*
 * Holds a capsule's radius, height and axis, and calls ShapeChanged only when a setter really
 * alters a value.
 */
#include <algorithm>

#include "platform/physics.h"

LK_REGISTER_COMPONENT(CapsuleCollider, "CapsuleCollider")

void CapsuleCollider::Reflect(Reflector<CapsuleCollider>& r) {
    r.Inherit<Collider>()
        .Field("_radius", &CapsuleCollider::_radius)
        .Field("_height", &CapsuleCollider::_height)
        .Field("_direction", &CapsuleCollider::_direction);
}

void CapsuleCollider::SetRadius(float radius) {
    if (_radius == radius)
        return;
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (_height == height)
        return;
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // Clamped before the comparison, so asking for axis 7 on a capsule already at 2 counts as no
    // change.
    axis = std::clamp(axis, 0, 2);
    if (_direction == axis)
        return;
    _direction = axis;
    ShapeChanged();
}
