#pragma once
/// The physics world of one engine run: a Bullet btDiscreteDynamicsWorld, the registered bodies,
/// colliders and joints, and the physics step (push moved transforms, step, write poses back,
/// dispatch contact hooks). The step lives in physics_world.cpp; bodies, colliders and joints in
/// physics_bodies.cpp, physics_colliders.cpp and physics_joints.cpp; queries and contacts in
/// physics_queries.cpp and contact_tracker.cpp.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/physics/contact_tracker.h"
#include "engine/physics/layer_settings.h"
#include "engine/physics/ordered_dynamics_world.h"
#include "engine/physics/pair_filter.h"
#include "engine/physics/physics_helpers.h"
#include "engine/physics/physics_state.h"

namespace physics_detail {

class PhysicsWorld {
public:
    /// The world of the running engine, or nullptr outside Engine::Init/Shutdown.
    static PhysicsWorld* Current();

    PhysicsWorld(const LayerSettings& settings, float fixedDeltaTime);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void Step(float dt);
    /// Pushes transforms moved by code to their bodies and colliders now (queries call it, so they
    /// see objects placed since the last step). Given the layers a query looks at, everything moved
    /// is pushed but only the broadphase bounds of what the query can meet are set; the rest get
    /// theirs at the step (or at a query that can meet them), which changes nothing else, as no step
    /// depends on when bounds were set.
    void SyncTransforms(LayerMask layers);

    // Bodies.
    void RegisterBody(Rigidbody& rb);
    void UnregisterBody(Rigidbody& rb);
    void ReleaseBody(Rigidbody& rb);
    /// Mass, gravity, kinematic flag, drag and locks, applied to a registered body.
    void ApplyBodySettings(Rigidbody& rb);

    // Colliders.
    void RegisterCollider(Collider& collider);
    void UnregisterCollider(Collider& collider);
    void ReleaseCollider(Collider& collider);
    /// The trigger flag, centre or size changed; `rebuild` when the shape itself must be made anew.
    void ColliderChanged(Collider& collider, bool rebuild);
    void MaterialChanged(Collider& collider);
    /// Delivers the pending trigger exits that involve this collider now (it is about to go).
    void FlushExitsOf(Collider& collider);

    // Joints.
    void RegisterJoint(Joint& joint);
    void UnregisterJoint(Joint& joint);
    void ReleaseJoint(Joint& joint);
    /// Break force or limits changed (in place), or with `rebuild` the bodies or anchor did.
    void JointChanged(Joint& joint, bool rebuild);

    // What the queries and the filter need.
    OrderedDynamicsWorld& Bullet() { return *_world; }
    btDbvtBroadphase& Broadphase() { return *_broadphase; }
    /// Room for the walks of the broadphase trees that queries make (kept to spare allocations).
    std::vector<const btDbvtNode*>& WalkStack() { return _walkStack; }
    /// The registered colliders whose objects are on these layers, in no fixed order; kept while no
    /// collider comes or goes and no object changes layer (defined in physics_queries.cpp).
    const std::vector<ColliderState*>& CollidersOn(LayerMask layers);
    LayerSettings& Layers() { return _layers; }
    const LayerSettings& Layers() const { return _layers; }
    const std::vector<ColliderState*>& Colliders() const { return _colliders; }
    /// The collider behind a Bullet object (and compound child index), or nullptr.
    ColliderState* Resolve(const btCollisionObject* object, int childIndex) const;
    /// Whether two colliders may touch: layers, bodies, kinematic flags and trigger rules.
    bool ShouldCollide(const ColliderState& a, const ColliderState& b) const;
    /// The same rules for two Bullet objects in a step, as far as they can be told at object level:
    /// refused, or a trigger pair of boxes, spheres and capsules whose touching colliders were
    /// noted for this step's contact hooks (Bullet need not look at either), or Bullet's to meet.
    NearAnswer NearPair(btBroadphasePair& pair);
    /// Bullet's near callback while the filter is installed: NearPair's answer, or Bullet's own
    /// contact work for the pairs it leaves to Bullet.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    bool BroadphaseAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
    float FixedDeltaTime() const { return _fixedDeltaTime; }
    void SetGravity(const Vector3& gravity);
    Vector3 Gravity() const;

private:
    /// Pushes what moved to Bullet. A collider of its own riding a body on a layer outside `seen`
    /// waits for a push that sees its layer, or the step's (see RiderWaits).
    void PushMovedTransforms(LayerMask seen = LayerMask::All());
    bool RiderWaits(const ColliderState& state, LayerMask seen) const;
    /// Sets a moved object's broadphase bounds now, or marks them for later: the step's own update
    /// of every awake object does them before it looks for contacts, and a query only needs those
    /// on its layers.
    void UpdateBounds(btCollisionObject& object);
    /// Sets the marked bounds of the objects a query on these layers can meet.
    void UpdateStaleBounds(LayerMask layers);
    /// The object leaves the world: drops its mark.
    void ForgetStaleBounds(btCollisionObject& object);
    void WriteBackPoses();
    /// Starts a new epoch of the pairs' kept rules (see NearPair) when anything they read changed.
    void RefreshNearRules();
    /// Whatever changes a collider's body, children, trigger flag or shape, or a body's kinematic
    /// flag, calls this: the pairs' kept rules are then decided again.
    void NearRulesChanged() { ++_nearRuleChanges; }
    void UpdateJoints(float dt);
    void CheckBrokenJoints();

    BodyState& BodyOf(Rigidbody& rb);
    ColliderState& StateOf(Collider& collider);
    BodyState* FindOwner(const Collider& collider) const;
    void Attach(ColliderState& state, BodyState* owner);
    void Detach(ColliderState& state);
    void Reattach(ColliderState& state);
    void SyncCollider(ColliderState& state);
    void RebuildShape(ColliderState& state);
    void WakeAround(const btCollisionObject& object);
    void UpdateBodyMass(BodyState& body);
    void TeleportBody(BodyState& body, bool fromRegistration);
    btTransform ColliderWorld(const ColliderState& state) const;
    btTransform LocalToBody(const ColliderState& state) const;
    void ReattachSubtree(Rigidbody& rb);
    /// Makes the pairs of an object with everything its bounds overlap that the filter now allows
    /// (a body that just got its first solid child), without taking it out of the broadphase.
    void AddPairsOf(btCollisionObject& object);
    void DestroyConstraint(JointState& joint);
    void BuildConstraint(JointState& joint, BodyState* a, BodyState* b, bool toWorld, float dt);

    LayerSettings _layers;
    float _fixedDeltaTime;
    std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btDbvtBroadphase> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<OrderedDynamicsWorld> _world;
    PairFilter _filter;
    ContactTracker _contacts;

    std::vector<BodyState*> _bodies;                      // registered
    std::vector<ColliderState*> _colliders;               // registered
    std::vector<JointState*> _joints;                     // registered
    std::vector<std::unique_ptr<BodyState>> _bodyStates;  // every live component's state
    std::vector<std::unique_ptr<ColliderState>> _colliderStates;
    std::vector<std::unique_ptr<JointState>> _jointStates;
    std::vector<ContactTracker::Touch> _triggerTouches;  // found by NearPair in this step
    std::vector<Collider*> _scratchColliders;
    std::vector<ColliderState*> _scratchStates;
    std::vector<BodyState*> _writtenBack;  // the awake dynamic bodies of WriteBackPoses, in list order
    std::vector<const btDbvtNode*> _walkStack;
    struct LayerColliders {
        LayerMask layers;
        uint32_t serial = 0;       // _nextSerial when taken: no registration since while it is the same
        size_t registered = 0;     // and no collider left while there are as many
        uint64_t layerWrites = 0;  // GameObject::LayerWrites() when taken
        std::vector<ColliderState*> colliders;
    };
    std::vector<LayerColliders> _layerColliders;  // a few masks, the first asked for first
    uint64_t _pushedVersion = 0;                  // Transform::LatestWorldVersion() at the last push
    LayerMask _waitingLayers;                     // of the riders the last push left waiting (see RiderWaits)
    // While pushing for the step or for a query on some layers, awake objects' bounds wait.
    bool _deferBounds = false;
    std::vector<btCollisionObject*> _staleBounds;  // awake objects moved since their bounds were set
    // What the pairs' kept rules were decided from, and the epoch they were kept in; a new pair's
    // slot holds 0, which no epoch is.
    struct NearRuleInputs {
        uint64_t structure = 0;    // GameObject::StructureVersion(): components and their hooks
        uint64_t layerWrites = 0;  // GameObject::LayerWrites()
        uint64_t changes = 0;      // _nearRuleChanges
        std::array<uint32_t, LayerSettings::LAYER_COUNT> matrix{};
        bool operator==(const NearRuleInputs&) const = default;
    };
    NearRuleInputs _nearRuleInputs;
    uint64_t _nearRuleChanges = 0;
    uint64_t _nearRuleEpoch = 1;
    uint32_t _nextColliderId = 1;
    uint32_t _nextBodyId = 1;
    uint32_t _nextSerial = 1;
};

// Inline, as ShouldCollide below: the contact tracker asks both for each touching manifold.
inline ColliderState* PhysicsWorld::Resolve(const btCollisionObject* object, int childIndex) const {
    if (!object)
        return nullptr;
    if (object->getUserIndex() == KIND_COLLIDER)
        return static_cast<ColliderState*>(object->getUserPointer());
    if (object->getUserIndex() != KIND_BODY)
        return nullptr;
    auto* body = static_cast<BodyState*>(object->getUserPointer());
    if (body->children.empty())
        return nullptr;
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < body->children.size()) {
        return body->children[static_cast<size_t>(childIndex)];
    }
    return body->children.size() == 1 ? body->children.front() : nullptr;
}

// Inline: the filter asks it for most pairs of every step and for each touching manifold.
inline bool PhysicsWorld::ShouldCollide(const ColliderState& a, const ColliderState& b) const {
    if (a.body && a.body == b.body)
        return false;
    if (!_layers.Collides(a.component->GetGameObject().Layer(), b.component->GetGameObject().Layer()))
        return false;
    if (a.trigger || b.trigger)
        return a.body || b.body;
    return IsDynamic(a.body) || IsDynamic(b.body);
}

}  // namespace physics_detail
