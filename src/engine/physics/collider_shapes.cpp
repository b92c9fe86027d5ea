/*
 * Makes Bullet shapes from collider fields and fits them to the object's scale. BuildShape creates
 * a shape of the right kind with placeholder dimensions, then lets SizeShape give it the real
 * ones, so both first build and later resize share one set of formulas. A false from SizeShape
 * means that the existing shape cannot be adapted and BuildShape has to run. The collider's centre
 * is not applied here: every shape is made around its own origin.
 */
#include "engine/physics/collider_shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/bullet_math.h"
#include "platform/log.h"

namespace physics_detail {
namespace {

// Shapes never shrink below this (an object scaled to zero still has a valid, tiny shape).
constexpr float MIN_EXTENT = 1e-3f;
// An upper limit: SizeBox uses a smaller margin for thin boxes.
constexpr float BOX_MARGIN = 0.04f;

Vector3 AbsScale(const Vector3& scale) {
    return glm::max(glm::abs(scale), Vector3(MIN_EXTENT));
}

int CapsuleAxisOf(const btCollisionShape& shape) {
    return static_cast<const btCapsuleShape&>(shape).getUpAxis();
}

void SizeBox(btBoxShape& box, const BoxCollider& collider, const Vector3& scale) {
    // The floor is applied twice because the product can fall below it again: size 1 at scale 0
    // gives 0.5 * 0.001 = 0.0005, which is lifted to 0.001.
    Vector3 half = glm::max(glm::abs(collider.Size()) * 0.5f * AbsScale(scale), Vector3(MIN_EXTENT));
    // At most half the thinnest half extent, so the core left after subtracting it stays positive.
    // A half extent of 0.5 keeps 0.04, while one of 0.01 gets 0.005.
    float margin = std::min(BOX_MARGIN, 0.5f * std::min({half.x, half.y, half.z}));
    // The qualified call keeps btBoxShape from folding the old margin into the dimensions.
    box.btConvexInternalShape::setMargin(margin);
    // Bullet adds the margin around these dimensions, so it is taken off first: 0.46 + 0.04 gives
    // the wanted 0.5.
    box.setImplicitShapeDimensions(ToBt(half) - btVector3(margin, margin, margin));
}

void SizeSphere(btSphereShape& sphere, const SphereCollider& collider, const Vector3& scale) {
    Vector3 s = AbsScale(scale);
    sphere.setUnscaledRadius(std::max(std::fabs(collider.Radius()) * std::max({s.x, s.y, s.z}), MIN_EXTENT));
}

// The axis is read from the shape and not from the collider, so SizeShape must first check that
// the two agree.
void SizeCapsule(btCapsuleShape& capsule, const CapsuleCollider& collider, const Vector3& scale) {
    Vector3 s = AbsScale(scale);
    int axis = capsule.getUpAxis();
    float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    float radius = std::max(std::fabs(collider.Radius()) * across, MIN_EXTENT);
    float halfCylinder = std::max(std::fabs(collider.Height()) * s[axis] * 0.5f - radius, 0.0f);
    btVector3 dims(radius, radius, radius);
    // Bullet reads a capsule's half cylinder length from its up axis and its radius from the other
    // two.
    dims[axis] = halfCylinder;
    capsule.setImplicitShapeDimensions(dims);
    capsule.btConvexInternalShape::setMargin(radius);  // a capsule's margin is its radius
}

// Everything is checked before the state's mesh data is touched. On false, state.shape stays null,
// as BuildShape has just cleared it.
bool BuildMesh(ColliderState& state, const MeshCollider& mesh, const Vector3& scale) {
    const auto& vertices = mesh.Vertices();
    const auto& indices = mesh.Indices();
    std::string where = "MeshCollider on \"" + mesh.GetGameObject().Name() + "\"";
    if (indices.empty() && vertices.empty())
        return false;  // not filled yet (built in code after AddComponent)
    if (indices.empty() || vertices.empty()) {
        Log::Error(where + ": expected both _vertices and _indices; it collides with nothing");
        return false;
    }
    if (indices.size() % 3 != 0) {
        Log::Error(where + ": expected _indices in threes (one triple per triangle), got " +
                   std::to_string(indices.size()) + "; it collides with nothing");
        return false;
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size()) {
            Log::Error(where + ": _indices/" + std::to_string(i) + ": expected a vertex index below " +
                       std::to_string(vertices.size()) + "; it collides with nothing");
            return false;
        }
    }
    state.meshVertices.clear();
    for (const Vector3& v : vertices)
        state.meshVertices.push_back(ToBt(v));
    // Bullet's vertex array keeps pointers instead of copying, so the indices and vertices are
    // held in the state. They must not be resized or reassigned while the mesh shapes exist.
    state.meshIndices = indices;
    state.meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), state.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(state.meshVertices.size()), reinterpret_cast<btScalar*>(state.meshVertices.data()),
        static_cast<int>(sizeof(btVector3)));
    state.meshShape = std::make_unique<btBvhTriangleMeshShape>(state.meshArray.get(), true);
    // The tree is built over unscaled vertices and this wrapper applies the scale, so a scale
    // change does not need a new tree.
    state.shape =
        std::make_unique<btScaledBvhTriangleMeshShape>(state.meshShape.get(), ToBt(AbsScale(scale)));
    return true;
}

}  // namespace

bool BuildShape(ColliderState& state, const Vector3& scale) {
    // Released from the outside in: the scaled shape points to the mesh shape, which points to the
    // vertex array, which points into the state's vectors.
    state.shape.reset();
    state.meshShape.reset();
    state.meshArray.reset();
    Collider& collider = *state.component;
    switch (collider.Shape()) {
        case ColliderShape::Box:
            state.shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
            break;
        case ColliderShape::Sphere:
            state.shape = std::make_unique<btSphereShape>(0.5f);
            break;
        case ColliderShape::Capsule: {
            int axis = static_cast<const CapsuleCollider&>(collider).Direction();
            if (axis == 0) {
                state.shape = std::make_unique<btCapsuleShapeX>(0.5f, 1.0f);
            } else if (axis == 2) {
                state.shape = std::make_unique<btCapsuleShapeZ>(0.5f, 1.0f);
            } else {
                state.shape = std::make_unique<btCapsuleShape>(0.5f, 1.0f);
            }
            break;
        }
        case ColliderShape::Mesh:
            if (!BuildMesh(state, static_cast<const MeshCollider&>(collider), scale))
                return false;
            break;
    }
    // Leads from a Bullet shape back to its collider, so the state must keep its address as long
    // as the shape exists.
    state.shape->setUserPointer(&state);
    // The result can be ignored: the shape exists and was just made with the collider's current
    // axis.
    SizeShape(state, scale);
    return true;
}

bool SizeShape(ColliderState& state, const Vector3& scale) {
    if (!state.shape)
        return false;
    Collider& collider = *state.component;
    switch (collider.Shape()) {
        case ColliderShape::Box:
            SizeBox(static_cast<btBoxShape&>(*state.shape), static_cast<const BoxCollider&>(collider), scale);
            break;
        case ColliderShape::Sphere:
            SizeSphere(static_cast<btSphereShape&>(*state.shape),
                       static_cast<const SphereCollider&>(collider), scale);
            break;
        case ColliderShape::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            // Any direction other than 0 or 2 counts as y, matching the choice in BuildShape; if
            // the two differed, a rebuilt capsule would be refused again.
            int wanted = capsule.Direction() == 0 ? 0 : (capsule.Direction() == 2 ? 2 : 1);
            // Bullet fixes the up axis by the capsule's class, so a new direction cannot be
            // applied in place.
            if (CapsuleAxisOf(*state.shape) != wanted)
                return false;
            SizeCapsule(static_cast<btCapsuleShape&>(*state.shape), capsule, scale);
            break;
        }
        case ColliderShape::Mesh:
            state.shape->setLocalScaling(ToBt(AbsScale(scale)));
            break;
    }
    // Records the scale as given, before the absolute value and floor, and only once the shape
    // really has been fitted to it.
    state.appliedScale = scale;
    return true;
}

}  // namespace physics_detail
