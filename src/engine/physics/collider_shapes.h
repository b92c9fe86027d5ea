#pragma once
/// Builds and sizes the Bullet shape of a collider. Shapes are built once and resized in place when
/// the collider's fields or its object's world scale change, so a scale animation allocates nothing.

#include "engine/physics/physics_state.h"

namespace physics_detail {

/// Makes the collider's shape for its current fields, sized for `scale`; false (logged once per
/// call) when the collider has nothing to collide with, such as a mesh without triangles.
bool BuildShape(ColliderState& state, const Vector3& scale);
/// Resizes the existing shape for the current fields and `scale`; false when it must be rebuilt.
bool SizeShape(ColliderState& state, const Vector3& scale);

}  // namespace physics_detail
