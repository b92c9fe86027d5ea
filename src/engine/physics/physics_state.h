#pragma once
/// The Bullet-side state behind each physics component, and the engine's access to the components'
/// private fields. One state lives as long as its component; the world links and unlinks it.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/ordered_dynamics_world.h"
#include "platform/physics.h"

namespace physics_detail {

struct ColliderState;

/// Which of an object's components have a trigger hook, and which of those an OnTriggerStay,
/// remembered until its component list changes. Components are only ever appended, so the length
/// and the last entry tell the list; the entry is told by its handle, which a new component never
/// shares with a gone one (an address may come back).
class TriggerHookCache {
public:
    static constexpr size_t MASK_BITS = 64;

    bool Hears(const GameObject& object) const {
        Refresh(object);
        return _mask != 0 || _hearsBeyondMask;
    }
    /// A bit for each of the first MASK_BITS components, set when it has a trigger hook; later
    /// ones are to be asked one by one.
    uint64_t HearingMask(const GameObject& object) const {
        Refresh(object);
        return _mask;
    }
    /// The same for OnTriggerStay alone.
    uint64_t StayMask(const GameObject& object) const {
        Refresh(object);
        return _stayMask;
    }
    /// Whether a component of the object has an OnTriggerStay.
    bool HearsStay(const GameObject& object) const {
        Refresh(object);
        return _stayMask != 0 || _staysBeyondMask;
    }

private:
    void Refresh(const GameObject& object) const {
        // No component was made or deleted anywhere since the last look: the list is as it was.
        uint64_t structure = GameObject::StructureVersion();
        if (structure == _structure)
            return;
        _structure = structure;
        const auto& components = object.Components();
        ObjectId last = components.empty() ? ObjectId{} : components.back()->Id();
        if (components.size() == _count && last == _last)
            return;
        _count = components.size();
        _last = last;
        _mask = 0;
        _stayMask = 0;
        _hearsBeyondMask = false;
        _staysBeyondMask = false;
        for (size_t i = 0; i < components.size(); ++i) {
            const TypeInfo& type = components[i]->GetType();
            if (!type.hearsTriggers)
                continue;
            if (i < MASK_BITS) {
                _mask |= uint64_t{1} << i;
                if (type.hearsTriggerStay)
                    _stayMask |= uint64_t{1} << i;
            } else {
                _hearsBeyondMask = true;
                _staysBeyondMask = _staysBeyondMask || type.hearsTriggerStay;
            }
        }
    }

    mutable uint64_t _structure = UINT64_MAX;  // GameObject::StructureVersion() at the last look
    mutable size_t _count = SIZE_MAX;
    mutable ObjectId _last;
    mutable uint64_t _mask = 0;
    mutable uint64_t _stayMask = 0;
    mutable bool _hearsBeyondMask = false;
    mutable bool _staysBeyondMask = false;
};

/// Tags stored in btCollisionObject::getUserIndex() so a Bullet object leads back to its state.
enum ObjectKind : int { KIND_NONE = 0, KIND_BODY = 1, KIND_COLLIDER = 2 };

/// A Bullet object's kind and the id of its body or collider: the same in every run of a seeded
/// game, whatever the order of Bullet's own lists.
uint64_t StableKey(const btCollisionObject* object);
/// A body's place for its last kinematic velocity; null for other objects.
KinematicMove* KinematicMoveOf(btCollisionObject* object);
/// A body's place for its last still prediction; null for other objects.
MotionPrediction* MotionPredictionOf(btCollisionObject* object);

struct BodyState {
    Rigidbody* component = nullptr;
    Transform* transform = nullptr;  // the component's, kept at hand for the per-step scans
    uint32_t id = 0;                 // unique among the world's bodies; orders the solver's contacts
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderState*> children;  // solid colliders, in the compound's child order
    std::vector<ColliderState*> attached;  // every collider moving with this body
    bool registered = false;
    size_t listIndex = 0;
    uint64_t seenVersion = 0;                          // transform version the body pose matches
    btTransform written = btTransform::getIdentity();  // the pose last taken from or given to the transform
    btVector3 velocityBefore{0, 0, 0};                 // at the start of the step, for impact speeds
    bool staleBounds = false;                          // moved; its broadphase bounds wait
    TriggerHookCache hooks;                            // of the body's object
    KinematicMove kinematicMove;                       // its last velocity derived from a move
    MotionPrediction motionPrediction;                 // its last predicted pose while at rest
};

/// How a collider takes part in the world.
enum class ColliderRole {
    None,   // out of the world (unregistered, or no usable shape)
    Child,  // a child of its body's compound shape
    Own,    // its own collision object: static, trigger or mesh
};

struct ColliderState {
    Collider* component = nullptr;
    Transform* transform = nullptr;  // the component's, kept at hand for the per-step scans
    uint32_t id = 0;                 // unique in the world; pair keys use it
    uint32_t serial = 0;             // changes on every registration, so stale contact events are spotted
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;  // inside `shape` for meshes
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btVector3> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btCollisionObject> object;  // for ColliderRole::Own
    BodyState* body = nullptr;
    ColliderRole role = ColliderRole::None;
    bool trigger = false;  // the trigger flag as applied to Bullet
    int childIndex = -1;
    bool registered = false;
    size_t listIndex = 0;
    uint64_t seenVersion = 0;
    uint64_t chainHash = 0;                          // of the parent chain at the last attachment
    uint64_t chainCheckedAt = 0;                     // structure version when the chain last matched it
    bool staleBounds = false;                        // moved; its broadphase bounds wait
    Vector3 appliedScale{0, 0, 0};                   // world scale the shape was sized for
    btTransform local = btTransform::getIdentity();  // pose in the body's frame (Child)
    TriggerHookCache hooks;                          // of the collider's object
};

struct JointState {
    Joint* component = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyState* bodyA = nullptr;
    BodyState* bodyB = nullptr;
    bool connectedToWorld = false;
    bool solving = false;  // enabled in Bullet by us; Bullet clears it when the joint breaks
    bool registered = false;
    bool dirty = true;
    size_t listIndex = 0;
};

/// The engine's way into the components' private fields.
struct Access {
    static BodyState*& State(Rigidbody& r) { return r._state; }
    static ColliderState*& State(Collider& c) { return c._state; }
    static JointState*& State(Joint& j) { return j._state; }
    static Vector3& MirrorVelocity(Rigidbody& r) { return r._velocity; }
    static Vector3& MirrorAngularVelocity(Rigidbody& r) { return r._angularVelocity; }
    static bool EnableCollision(const Joint& j) { return j._enableCollision; }
    static void MarkBroken(Joint& j) { j._broken = true; }
};

}  // namespace physics_detail
