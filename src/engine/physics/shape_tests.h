#pragma once
/// Exact ray and overlap tests for the shapes Bullet holds for boxes, spheres and capsules, in world
/// space. The queries use them instead of Bullet's general convex paths (GJK, sub-simplex casts),
/// which cost several times more for the same answer. Triangle meshes are not covered here except
/// for the box-against-triangle test that the box overlap uses on a mesh's triangles.

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_state.h"

namespace physics_detail {

/// A collider's shape and world pose as Bullet has them (the body's pose times the child's for a
/// compound child).
struct WorldShape {
    const btCollisionShape* shape = nullptr;
    btTransform pose = btTransform::getIdentity();
};

/// The collider's shape as it is in the world; false when it has none. Inline: the trigger tests
/// of every step ask it for both sides of each pair.
inline bool WorldShapeOf(const ColliderState& state, WorldShape& out) {
    if (!state.shape)
        return false;
    out.shape = state.shape.get();
    if (state.role == ColliderRole::Own && state.object) {
        out.pose = state.object->getWorldTransform();
        return true;
    }
    if (state.role == ColliderRole::Child && state.body) {
        const btCompoundShape& compound = *state.body->compound;
        out.pose = state.body->body->getWorldTransform() * compound.getChildTransform(state.childIndex);
        return true;
    }
    return false;
}
/// Box, sphere or capsule: the shapes the tests below answer.
inline bool IsPrimitive(const btCollisionShape& shape) {
    int type = shape.getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

/// A ray from `from` along the unit `direction`, at most `length` long (the end excluded): where it
/// enters the shape (distance from `from`, outward unit normal). A ray that starts inside the shape
/// or on its surface does not hit it, as with Bullet's ray test.
bool RayHitsPrimitive(const WorldShape& target, const btVector3& from, const btVector3& direction,
                      float length, float& distance, btVector3& normal);

/// Whether a box (pose, half extents) touches or overlaps the shape.
bool BoxTouchesPrimitive(const btTransform& box, const btVector3& half, const WorldShape& target);
/// Whether two of these shapes touch or overlap, as Bullet's contact algorithms decide it: boxes
/// are sharp against boxes, but against spheres and capsules their edges are rounded by the box's
/// collision margin (Bullet's sphere-box and convex algorithms see the box that way).
bool PrimitivesTouch(const WorldShape& a, const WorldShape& b);
/// Whether a box centred at the origin of its frame touches or overlaps the triangle (in that frame).
bool BoxTouchesTriangle(const btVector3& half, const btVector3& a, const btVector3& b, const btVector3& c);

}  // namespace physics_detail
