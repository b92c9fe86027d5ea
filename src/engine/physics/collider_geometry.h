#pragma once
/// World-space geometry of colliders, computed from their fields and transforms: nearest points,
/// bounds and surface triangles. Shared by the collider components and the sphere overlap query.

#include <vector>

#include "platform/physics.h"

namespace physics_detail {

/// The point of triangle abc nearest to p.
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
/// The capsule's segment (cap centres) and radius in world space.
void CapsuleSegment(const CapsuleCollider& capsule, Vector3& from, Vector3& to, float& radius);
/// The sphere's centre and radius in world space.
void SphereWorld(const SphereCollider& sphere, Vector3& center, float& radius);
/// Twelve outward-facing triangles of a box of `size` around `center`, in the transform's space.
void AppendBoxTriangles(const Transform& transform, const Vector3& center, const Vector3& size,
                        std::vector<Vector3>& out);

}  // namespace physics_detail
