/*
 * Ties a collider component to the current physics world and answers geometric questions about it.
 * Enabling, disabling, destroying and editing are each forwarded to the world if there is one;
 * without one, edits only change the fields. ClosestPoint and WorldBounds work from the fields and
 * the transform instead of the Bullet shape, so they need no registration. Both switch on Shape()
 * and cast to the matching class, which relies on each kind reporting its own shape.
 */
#include <algorithm>
#include <limits>

#include "engine/physics/collider_geometry.h"
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

using physics_detail::Access;
using physics_detail::PhysicsWorld;

void Collider::Reflect(Reflector<Collider>& r) {
    r.Field("_isTrigger", &Collider::_isTrigger)
        .Field("_center", &Collider::_center)
        .Field("_walkable", &Collider::_walkable)
        .Field("_friction", &Collider::_friction)
        .Field("_bounciness", &Collider::_bounciness);
}

// Only a collider that was given a state has something to release, and by now the world itself may
// be gone.
Collider::~Collider() {
    if (PhysicsWorld* world = PhysicsWorld::Current(); world && _state)
        world->ReleaseCollider(*this);
}

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->RegisterCollider(*this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->UnregisterCollider(*this);
}

void Collider::OnDestroy() {
    // Its trigger partners hear the exit while this collider still exists.
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->FlushExitsOf(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (_isTrigger == trigger)
        return;
    _isTrigger = trigger;
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->ColliderChanged(*this, false);
}

void Collider::SetCenter(const Vector3& center) {
    if (_center == center)
        return;
    _center = center;
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->ColliderChanged(*this, false);
}

// Only a mesh passes true. SizeShape can refit the other kinds from their fields, but for a mesh
// it sets just the scaling and does not reread vertices or indices.
void Collider::ShapeChanged() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->ColliderChanged(*this, Shape() == ColliderShape::Mesh);
}

// Unlike the trigger and centre setters, this reports to the world even when the value is the
// same.
void Collider::SetFriction(float friction) {
    _friction = friction;
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->MaterialChanged(*this);
}

void Collider::SetBounciness(float bounciness) {
    _bounciness = bounciness;
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->MaterialChanged(*this);
}

// While registered, the answer is the body recorded in the state, and a missing body means null
// without any search. Otherwise the nearest Rigidbody is looked for on the own object first and
// then up through the parents.
Rigidbody* Collider::AttachedRigidbody() const {
    if (_state && _state->registered)
        return _state->body ? _state->body->component : nullptr;
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        if (Rigidbody* rb = t->GetGameObject().GetComponent<Rigidbody>())
            return rb;
    }
    return nullptr;
}

// For a box, sphere or capsule, a position inside the collider is returned as it is. A mesh has no
// inside here: the result lies on its surface even for an enclosed position.
Vector3 Collider::ClosestPoint(const Vector3& position) const {
    const Transform& t = GetTransform();
    switch (Shape()) {
        case ColliderShape::Box: {
            // In the box's own frame the box is axis-aligned, so clamping each axis finds the point.
            Vector3 half = glm::abs(static_cast<const BoxCollider&>(*this).Size()) * 0.5f;
            Vector3 local = t.InverseTransformPoint(position) - _center;
            Vector3 clamped = glm::clamp(local, -half, half);
            // Returning the original position when nothing was clamped avoids the rounding of a
            // trip into local space and back.
            return clamped == local ? position : t.TransformPoint(_center + clamped);
        }
        case ColliderShape::Sphere: {
            Vector3 center;
            float radius = 0;
            physics_detail::SphereWorld(static_cast<const SphereCollider&>(*this), center, radius);
            Vector3 offset = position - center;
            float distance = glm::length(offset);
            // The radius is never negative, so a position exactly at the centre takes the first
            // branch and the division never sees zero. With radius 2 and an offset of (5, 0, 0),
            // the factor 2/5 gives a point 2 units from the centre.
            return distance <= radius ? position : center + offset * (radius / distance);
        }
        case ColliderShape::Capsule: {
            Vector3 from, to;
            float radius = 0;
            physics_detail::CapsuleSegment(static_cast<const CapsuleCollider&>(*this), from, to, radius);
            Vector3 segment = to - from;
            float length2 = glm::dot(segment, segment);
            // A capsule no longer than its caps has from equal to to; along then stays 0 and the
            // capsule is treated as a sphere.
            float along = length2 > 0 ? Math::Clamp01(glm::dot(position - from, segment) / length2) : 0.0f;
            Vector3 axisPoint = from + segment * along;
            Vector3 offset = position - axisPoint;
            float distance = glm::length(offset);
            return distance <= radius ? position : axisPoint + offset * (radius / distance);
        }
        case ColliderShape::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(*this);
            const auto& vertices = mesh.Vertices();
            const auto& indices = mesh.Indices();
            // This stays the result when the mesh has no usable triangle, so the caller gets its
            // own position back.
            Vector3 best = position;
            float bestDistance = std::numeric_limits<float>::max();
            // Leftover indices that make no full triple are ignored: with 7 indices, triangles
            // start at 0 and 3 only.
            for (size_t i = 0; i + 2 < indices.size(); i += 3) {
                size_t ia = static_cast<size_t>(indices[i]), ib = static_cast<size_t>(indices[i + 1]),
                       ic = static_cast<size_t>(indices[i + 2]);
                // A negative index became a huge size_t in the cast, so this one test rejects both
                // ends of the range.
                if (ia >= vertices.size() || ib >= vertices.size() || ic >= vertices.size())
                    continue;
                Vector3 point = physics_detail::ClosestPointOnTriangle(
                    position, t.TransformPoint(_center + vertices[ia]),
                    t.TransformPoint(_center + vertices[ib]), t.TransformPoint(_center + vertices[ic]));
                float distance = glm::length(point - position);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = point;
                }
            }
            return best;
        }
    }
    return position;
}

void Collider::WorldBounds(Vector3& min, Vector3& max) const {
    const Transform& t = GetTransform();
    // The bounds start inside out, so the first point grown sets both ends. The lower limit is
    // minus max() because min() of a float type is its smallest positive normal value.
    min = Vector3(std::numeric_limits<float>::max());
    max = Vector3(-std::numeric_limits<float>::max());
    auto grow = [&](const Vector3& p, float r) {
        min = glm::min(min, p - Vector3(r));
        max = glm::max(max, p + Vector3(r));
    };
    switch (Shape()) {
        case ColliderShape::Box: {
            Vector3 half = glm::abs(static_cast<const BoxCollider&>(*this).Size()) * 0.5f;
            for (int i = 0; i < 8; ++i) {
                // The three low bits of i pick the sign on each axis: i = 5 gives (+x, -y, +z).
                // All eight corners are needed because a rotated box may have its extreme point at
                // any of them.
                Vector3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
                grow(t.TransformPoint(_center + corner), 0);
            }
            return;
        }
        case ColliderShape::Sphere: {
            Vector3 center;
            float radius = 0;
            physics_detail::SphereWorld(static_cast<const SphereCollider&>(*this), center, radius);
            grow(center, radius);
            return;
        }
        case ColliderShape::Capsule: {
            Vector3 from, to;
            float radius = 0;
            physics_detail::CapsuleSegment(static_cast<const CapsuleCollider&>(*this), from, to, radius);
            // A capsule is the hull of its two end spheres, so bounds that hold both spheres hold
            // the whole capsule.
            grow(from, radius);
            grow(to, radius);
            return;
        }
        case ColliderShape::Mesh:
            for (const Vector3& v : static_cast<const MeshCollider&>(*this).Vertices())
                grow(t.TransformPoint(_center + v), 0);
            // Still inside out means that there were no vertices; the bounds then shrink to the
            // object's position.
            if (min.x > max.x)
                min = max = t.Position();
            return;
    }
}

// A kind without its own version adds nothing and leaves the list as it was.
void Collider::AppendWorldTriangles(std::vector<Vector3>&) const {}
