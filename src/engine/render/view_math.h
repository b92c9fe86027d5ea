#pragma once
/// The matrices of a point of view in the world's convention (y up, +z forward, x right): view
/// space keeps +z pointing ahead of the viewer, so the projections are the left-handed ones.

#include "platform/math.h"

namespace ViewMath {
/// World to view space for a viewer at `position` turned by `rotation` (scale ignored).
Matrix4 View(const Vector3& position, const Quaternion& rotation);
/// Perspective with a vertical field of view in degrees; depth -1..1.
Matrix4 Perspective(float fovDegrees, float aspect, float nearClip, float farClip);
/// Orthographic box around the view axis.
Matrix4 Orthographic(float halfWidth, float halfHeight, float nearClip, float farClip);
}  // namespace ViewMath
