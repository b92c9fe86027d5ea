#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_math.h"
#include "engine/physics/collider_shapes.h"

namespace physics_detail {
namespace {

PhysicsWorld* g_current = nullptr;

// Enough for a level with its pools; more only costs one reallocation at load time.
constexpr size_t RESERVED_BODIES = 512;
constexpr size_t RESERVED_COLLIDERS = 2048;
constexpr size_t RESERVED_JOINTS = 256;
// A kinematic body moved further than this in one step jumped (placed from a pool, say) instead of
// sweeping through the world: it gets no push velocity from the move.
constexpr float KINEMATIC_TELEPORT_DISTANCE = 1.0f;
constexpr float MIN_MASS = 1e-4f;
// A body without solid colliders still turns like a ball of this radius.
constexpr float FALLBACK_INERTIA_RADIUS = 0.5f;
// Dynamic bodies under other dynamic bodies are rewritten after their parents; deeper nesting stops here.
constexpr int MAX_WRITE_PASSES = 8;
constexpr float SAME_POSE_EPSILON = 1e-5f;

uint64_t ChainHash(const Transform& t) {
    uint64_t hash = 1469598103934665603ull;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) {
        hash ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > SAME_POSE_EPSILON * SAME_POSE_EPSILON)
        return false;
    for (int r = 0; r < 3; ++r) {
        if ((a.getBasis()[r] - b.getBasis()[r]).length2() > SAME_POSE_EPSILON * SAME_POSE_EPSILON)
            return false;
    }
    return true;
}

// Bullet damps by (1 − d)^dt; the game's drag means v ← v / (1 + drag × dt) per step.
float BulletDamping(float drag, float dt) {
    if (drag <= 0 || dt <= 0)
        return 0;
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

float Threshold(const Joint& joint, float dt) {
    float limit = std::min(joint.BreakForce(), joint.BreakTorque());
    if (limit >= Joint::UNBREAKABLE)
        return SIMD_INFINITY;
    return std::max(limit, 0.0f) * dt;
}

template <class T>
void SwapRemove(std::vector<T*>& list, T* item) {
    size_t index = item->listIndex;
    list[index] = list.back();
    list[index]->listIndex = index;
    list.pop_back();
}

template <class T>
void EraseState(std::vector<std::unique_ptr<T>>& states, T*& link) {
    T* state = link;
    link = nullptr;
    auto it = std::find_if(states.begin(), states.end(), [state](const auto& p) { return p.get() == state; });
    if (it != states.end()) {
        *it = std::move(states.back());
        states.pop_back();
    }
}

struct Side {
    bool ours = false;
    BodyState* body = nullptr;
    const ColliderState* collider = nullptr;
};

Side SideOf(const btCollisionObject* object) {
    Side side;
    if (!object)
        return side;
    if (object->getUserIndex() == KIND_BODY) {
        side.ours = true;
        side.body = static_cast<BodyState*>(object->getUserPointer());
    } else if (object->getUserIndex() == KIND_COLLIDER) {
        side.ours = true;
        side.collider = static_cast<const ColliderState*>(object->getUserPointer());
        side.body = side.collider->body;
    }
    return side;
}

bool IsDynamic(const BodyState* body) {
    return body && !body->component->IsKinematic();
}

// Wakes every body whose bounds touch the box, so nothing sleeps on a support that went away.
struct WakeCallback final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == KIND_BODY)
            object->activate(true);
        return true;
    }
};

}  // namespace

PhysicsWorld* PhysicsWorld::Current() {
    return g_current;
}

PhysicsWorld::PhysicsWorld(const LayerSettings& settings, float fixedDeltaTime)
    : _layers(settings), _fixedDeltaTime(fixedDeltaTime), _contacts(*this) {
    _configuration = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _configuration.get());
    _world->setGravity(ToBt(settings.Gravity()));
    // Static objects are moved only by code, and then their bounds are updated by hand.
    _world->setForceUpdateAllAabbs(false);
    _filter.Install(*this, *_dispatcher, *_broadphase->getOverlappingPairCache());
    _bodies.reserve(RESERVED_BODIES);
    _colliders.reserve(RESERVED_COLLIDERS);
    _joints.reserve(RESERVED_JOINTS);
    _scratchColliders.reserve(64);
    _scratchStates.reserve(64);
    g_current = this;
}

PhysicsWorld::~PhysicsWorld() {
    if (g_current == this)
        g_current = nullptr;
    // The engine destroys every object before the module shuts down; anything left loses its link.
    for (auto& joint : _jointStates) {
        DestroyConstraint(*joint);
        Access::State(*joint->component) = nullptr;
    }
    for (auto& collider : _colliderStates) {
        if (collider->role == ColliderRole::Own)
            _world->removeCollisionObject(collider->object.get());
        Access::State(*collider->component) = nullptr;
    }
    for (auto& body : _bodyStates) {
        if (body->body->isInWorld())
            _world->removeRigidBody(body->body.get());
        Access::State(*body->component) = nullptr;
    }
    _contacts.Clear();
    _filter.Uninstall();
    _jointStates.clear();
    _colliderStates.clear();
    _bodyStates.clear();
    _world.reset();
}

// ---- step ----

void PhysicsWorld::Step(float dt) {
    PushMovedTransforms();
    UpdateJoints(dt);
    for (BodyState* body : _bodies)
        body->velocityBefore = body->body->getLinearVelocity();
    _world->stepSimulation(dt, 0, dt);
    WriteBackPoses();
    CheckBrokenJoints();
    _contacts.Collect(*_dispatcher);
    _contacts.Dispatch();
}

void PhysicsWorld::PushMovedTransforms() {
    for (BodyState* body : _bodies) {
        uint64_t version = body->component->GetTransform().WorldVersion();
        if (version != body->seenVersion) {
            TeleportBody(*body, false);
            body->seenVersion = version;
        }
    }
    for (size_t i = 0; i < _colliders.size(); ++i) {
        ColliderState& state = *_colliders[i];
        if (state.component->GetTransform().WorldVersion() != state.seenVersion)
            SyncCollider(state);
    }
}

void PhysicsWorld::TeleportBody(BodyState& state, bool fromRegistration) {
    Transform& t = state.component->GetTransform();
    btTransform target = ToBt(t.Position(), t.Rotation());
    btRigidBody& body = *state.body;
    bool sweep =
        state.component->IsKinematic() && !fromRegistration &&
        (target.getOrigin() - body.getWorldTransform().getOrigin()).length() <= KINEMATIC_TELEPORT_DISTANCE;
    body.setWorldTransform(target);
    state.written = target;
    // A kinematic body keeps its previous pose as the interpolation pose, so Bullet derives the
    // velocity that pushes dynamic bodies out of its way.
    if (!sweep)
        body.setInterpolationWorldTransform(target);
    if (body.isInWorld()) {
        body.activate(true);
        _world->updateSingleAabb(&body);
    }
}

void PhysicsWorld::WriteBackPoses() {
    auto write = [](BodyState& state) {
        Transform& t = state.component->GetTransform();
        const btTransform& pose = state.body->getWorldTransform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        state.written = pose;
        state.seenVersion = t.WorldVersion();
    };
    for (BodyState* state : _bodies) {
        if (state->component->IsKinematic() || !state->body->isActive())
            continue;
        if (state->component->GetTransform().WorldVersion() == state->seenVersion &&
            SamePose(state->body->getWorldTransform(), state->written)) {
            continue;  // it did not move: leave the transform (and its children's versions) alone
        }
        write(*state);
    }
    for (int pass = 0; pass < MAX_WRITE_PASSES; ++pass) {
        bool again = false;
        for (BodyState* state : _bodies) {
            if (state->component->IsKinematic() || !state->body->isActive())
                continue;
            if (state->component->GetTransform().WorldVersion() == state->seenVersion)
                continue;
            write(*state);
            again = true;
        }
        if (!again)
            break;
    }
}

// ---- bodies ----

BodyState& PhysicsWorld::BodyOf(Rigidbody& rb) {
    BodyState*& link = Access::State(rb);
    if (link)
        return *link;
    auto state = std::make_unique<BodyState>();
    state->component = &rb;
    state->compound = std::make_unique<btCompoundShape>(false);
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.Mass(), MIN_MASS), nullptr,
                                                  state->compound.get());
    state->body = std::make_unique<btRigidBody>(info);
    state->body->setUserPointer(state.get());
    state->body->setUserIndex(KIND_BODY);
    state->children.reserve(4);
    state->attached.reserve(4);
    link = state.get();
    _bodyStates.push_back(std::move(state));
    return *link;
}

void PhysicsWorld::RegisterBody(Rigidbody& rb) {
    BodyState& state = BodyOf(rb);
    if (state.registered)
        return;
    btRigidBody& body = *state.body;
    TeleportBody(state, true);
    body.setLinearVelocity(ToBt(Access::MirrorVelocity(rb)));
    body.setAngularVelocity(ToBt(Access::MirrorAngularVelocity(rb)));
    body.clearForces();
    state.registered = true;
    state.listIndex = _bodies.size();
    _bodies.push_back(&state);
    state.seenVersion = rb.GetTransform().WorldVersion();
    ApplyBodySettings(rb);
    ReattachSubtree(rb);
}

void PhysicsWorld::UnregisterBody(Rigidbody& rb) {
    BodyState* state = Access::State(rb);
    if (!state || !state->registered)
        return;
    btRigidBody& body = *state->body;
    Access::MirrorVelocity(rb) = FromBt(body.getLinearVelocity());
    Access::MirrorAngularVelocity(rb) = FromBt(body.getAngularVelocity());
    for (JointState* joint : _joints) {
        if (joint->bodyA == state || joint->bodyB == state) {
            DestroyConstraint(*joint);
            joint->dirty = true;
        }
    }
    if (body.isInWorld())
        _world->removeRigidBody(&body);
    state->registered = false;
    SwapRemove(_bodies, state);
    // Its colliders join the next body up their parents, or become static.
    _scratchStates = state->attached;
    for (ColliderState* collider : _scratchStates)
        Reattach(*collider);
}

void PhysicsWorld::ReleaseBody(Rigidbody& rb) {
    UnregisterBody(rb);
    BodyState* state = Access::State(rb);
    if (!state)
        return;
    for (JointState* joint : _joints) {
        if (joint->bodyA == state || joint->bodyB == state) {
            DestroyConstraint(*joint);
            joint->bodyA = joint->bodyA == state ? nullptr : joint->bodyA;
            joint->bodyB = joint->bodyB == state ? nullptr : joint->bodyB;
            joint->dirty = true;
        }
    }
    for (ColliderState* collider : state->attached)
        collider->body = nullptr;
    EraseState(_bodyStates, Access::State(rb));
}

void PhysicsWorld::ApplyBodySettings(Rigidbody& rb) {
    BodyState* state = Access::State(rb);
    if (!state)
        return;
    btRigidBody& body = *state->body;
    bool kinematic = rb.IsKinematic();
    bool flagChange = body.isKinematicObject() != kinematic;
    bool inWorld = body.isInWorld();
    // Bullet sorts bodies by kind when they are added, so a kinematic switch re-adds the body.
    if (flagChange && inWorld)
        _world->removeRigidBody(&body);
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    UpdateBodyMass(*state);
    body.setDamping(BulletDamping(rb.Drag(), _fixedDeltaTime),
                    BulletDamping(rb.AngularDrag(), _fixedDeltaTime));
    RigidbodyConstraints locks = rb.Constraints();
    body.setLinearFactor(btVector3(HasFlag(locks, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                                   HasFlag(locks, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                                   HasFlag(locks, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
    body.setAngularFactor(btVector3(HasFlag(locks, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                                    HasFlag(locks, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                                    HasFlag(locks, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f));
    int bodyFlags = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!rb.UseGravity())
        bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(bodyFlags);
    if (kinematic) {
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else if (body.getActivationState() == DISABLE_DEACTIVATION) {
        body.forceActivationState(ACTIVE_TAG);
    }
    if (state->registered && !body.isInWorld()) {
        _world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        if (kinematic)
            body.setInterpolationWorldTransform(body.getWorldTransform());
    }
    body.setGravity(rb.UseGravity() ? _world->getGravity() : btVector3(0, 0, 0));
    if (kinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (body.isInWorld())
        body.activate(true);
}

void PhysicsWorld::UpdateBodyMass(BodyState& state) {
    Rigidbody& rb = *state.component;
    btRigidBody& body = *state.body;
    btVector3 inertia(0, 0, 0);
    float mass = rb.IsKinematic() ? 0.0f : std::max(rb.Mass(), MIN_MASS);
    if (mass > 0) {
        if (state.children.empty()) {
            float value = 0.4f * mass * FALLBACK_INERTIA_RADIUS * FALLBACK_INERTIA_RADIUS;
            inertia.setValue(value, value, value);
        } else {
            state.compound->calculateLocalInertia(mass, inertia);
        }
    }
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    if (!state.children.empty()) {
        const Collider& first = *state.children.front()->component;
        body.setFriction(first.Friction());
        body.setRestitution(first.Bounciness());
    }
}

// ---- colliders ----

ColliderState& PhysicsWorld::StateOf(Collider& collider) {
    ColliderState*& link = Access::State(collider);
    if (link)
        return *link;
    auto state = std::make_unique<ColliderState>();
    state->component = &collider;
    state->id = _nextColliderId++;
    link = state.get();
    _colliderStates.push_back(std::move(state));
    return *link;
}

BodyState* PhysicsWorld::FindOwner(const Collider& collider) const {
    for (const Transform* t = &collider.GetTransform(); t; t = t->Parent()) {
        Rigidbody* rb = t->GetGameObject().GetComponent<Rigidbody>();
        if (rb) {
            BodyState* state = Access::State(*rb);
            if (state && state->registered)
                return state;
        }
    }
    return nullptr;
}

btTransform PhysicsWorld::ColliderWorld(const ColliderState& state) const {
    const Transform& t = state.component->GetTransform();
    return ToBt(t.TransformPoint(state.component->Center()), t.Rotation());
}

btTransform PhysicsWorld::LocalToBody(const ColliderState& state) const {
    const Transform& bodyTransform = state.body->component->GetTransform();
    btTransform bodyWorld = ToBt(bodyTransform.Position(), bodyTransform.Rotation());
    return bodyWorld.inverse() * ColliderWorld(state);
}

void PhysicsWorld::RegisterCollider(Collider& collider) {
    ColliderState& state = StateOf(collider);
    if (state.registered)
        return;
    state.registered = true;
    state.serial = _nextSerial++;
    state.listIndex = _colliders.size();
    _colliders.push_back(&state);
    Vector3 scale = collider.GetTransform().LossyScale();
    if (!state.shape) {
        BuildShape(state, scale);
    } else if (scale != state.appliedScale && !SizeShape(state, scale)) {
        BuildShape(state, scale);
    }
    Attach(state, FindOwner(collider));
}

void PhysicsWorld::UnregisterCollider(Collider& collider) {
    ColliderState* state = Access::State(collider);
    if (!state || !state->registered)
        return;
    Detach(*state);
    state->registered = false;
    SwapRemove(_colliders, state);
    _contacts.Forget(*state);
}

void PhysicsWorld::ReleaseCollider(Collider& collider) {
    UnregisterCollider(collider);
    if (!Access::State(collider))
        return;
    EraseState(_colliderStates, Access::State(collider));
}

void PhysicsWorld::Attach(ColliderState& state, BodyState* owner) {
    Collider& collider = *state.component;
    Transform& t = collider.GetTransform();
    state.body = owner;
    state.trigger = collider.IsTrigger();
    state.chainHash = ChainHash(t);
    state.seenVersion = t.WorldVersion();
    if (owner)
        owner->attached.push_back(&state);
    if (!state.shape) {
        state.role = ColliderRole::None;
        return;
    }
    if (owner && !state.trigger && collider.Shape() != ColliderShape::Mesh) {
        state.role = ColliderRole::Child;
        state.local = LocalToBody(state);
        state.childIndex = static_cast<int>(owner->children.size());
        owner->compound->addChildShape(state.local, state.shape.get());
        owner->children.push_back(&state);
        UpdateBodyMass(*owner);
        if (owner->body->isInWorld()) {
            owner->body->activate(true);
            _world->updateSingleAabb(owner->body.get());
        }
        return;
    }
    state.role = ColliderRole::Own;
    if (!state.object) {
        state.object = std::make_unique<btCollisionObject>();
        state.object->setUserPointer(&state);
        state.object->setUserIndex(KIND_COLLIDER);
    }
    btCollisionObject& object = *state.object;
    object.setCollisionShape(state.shape.get());
    int flags = owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (state.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object.setCollisionFlags(flags);
    btTransform pose = ColliderWorld(state);
    object.setWorldTransform(pose);
    object.setInterpolationWorldTransform(pose);
    object.setFriction(collider.Friction());
    object.setRestitution(collider.Bounciness());
    // Shapes riding on a body stay awake so they meet sleeping static ones; static ones sleep.
    object.forceActivationState(owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    _world->addCollisionObject(&object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::Detach(ColliderState& state) {
    BodyState* owner = state.body;
    if (state.role == ColliderRole::Child && owner) {
        int index = state.childIndex;
        // Bullet moves the last child into the freed slot; the mirror list does the same.
        owner->compound->removeChildShapeByIndex(index);
        ColliderState* last = owner->children.back();
        owner->children[static_cast<size_t>(index)] = last;
        last->childIndex = index;
        owner->children.pop_back();
        owner->compound->recalculateLocalAabb();
        UpdateBodyMass(*owner);
        if (owner->body->isInWorld()) {
            owner->body->activate(true);
            _world->updateSingleAabb(owner->body.get());
        }
    } else if (state.role == ColliderRole::Own) {
        if (!owner)
            WakeAround(*state.object);
        _world->removeCollisionObject(state.object.get());
    }
    if (owner) {
        auto& list = owner->attached;
        list.erase(std::remove(list.begin(), list.end(), &state), list.end());
    }
    state.body = nullptr;
    state.role = ColliderRole::None;
    state.childIndex = -1;
}

void PhysicsWorld::Reattach(ColliderState& state) {
    BodyState* owner = FindOwner(*state.component);
    Transform& t = state.component->GetTransform();
    if (owner == state.body && state.component->IsTrigger() == state.trigger &&
        state.role != ColliderRole::None) {
        state.chainHash = ChainHash(t);
        SyncCollider(state);
        return;
    }
    Detach(state);
    Attach(state, owner);
}

void PhysicsWorld::ReattachSubtree(Rigidbody& rb) {
    _scratchColliders.clear();
    rb.GetGameObject().GetComponentsInChildren<Collider>(_scratchColliders);
    for (size_t i = 0; i < _scratchColliders.size(); ++i) {
        ColliderState* state = Access::State(*_scratchColliders[i]);
        if (state && state->registered)
            Reattach(*state);
    }
}

void PhysicsWorld::SyncCollider(ColliderState& state) {
    Transform& t = state.component->GetTransform();
    if (ChainHash(t) != state.chainHash) {
        // Re-parented: the collider may belong to another body now.
        Detach(state);
        Attach(state, FindOwner(*state.component));
        return;
    }
    Vector3 scale = t.LossyScale();
    bool scaled = scale != state.appliedScale;
    if (scaled && !SizeShape(state, scale)) {
        RebuildShape(state);
        return;
    }
    if (state.role == ColliderRole::Child) {
        btTransform local = LocalToBody(state);
        if (scaled || !SamePose(local, state.local)) {
            state.local = local;
            state.body->compound->updateChildTransform(state.childIndex, local, true);
            if (scaled)
                UpdateBodyMass(*state.body);
            if (state.body->body->isInWorld()) {
                state.body->body->activate(true);
                _world->updateSingleAabb(state.body->body.get());
            }
        }
    } else if (state.role == ColliderRole::Own) {
        if (!state.body)
            WakeAround(*state.object);
        btTransform pose = ColliderWorld(state);
        state.object->setWorldTransform(pose);
        _world->updateSingleAabb(state.object.get());
        if (!state.body)
            WakeAround(*state.object);
    }
    state.seenVersion = t.WorldVersion();
}

void PhysicsWorld::WakeAround(const btCollisionObject& object) {
    btVector3 min, max;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
    btVector3 margin(0.05f, 0.05f, 0.05f);
    WakeCallback callback;
    _broadphase->aabbTest(min - margin, max + margin, callback);
}

void PhysicsWorld::RebuildShape(ColliderState& state) {
    Detach(state);
    BuildShape(state, state.component->GetTransform().LossyScale());
    Attach(state, FindOwner(*state.component));
}

void PhysicsWorld::ColliderChanged(Collider& collider, bool rebuild) {
    ColliderState* state = Access::State(collider);
    if (!state)
        return;
    if (!state->registered) {
        if (rebuild)
            state->shape.reset();          // rebuilt when it comes back
        state->appliedScale = Vector3(0);  // resized when it comes back
        return;
    }
    if (rebuild || !SizeShape(*state, collider.GetTransform().LossyScale())) {
        RebuildShape(*state);
        return;
    }
    if (collider.IsTrigger() != state->trigger) {
        Detach(*state);
        Attach(*state, FindOwner(collider));
        return;
    }
    // Same role, new size or centre: the shape was resized in place; move it and refresh bounds.
    if (state->role == ColliderRole::Child) {
        BodyState& body = *state->body;
        state->local = LocalToBody(*state);
        body.compound->updateChildTransform(state->childIndex, state->local, true);
        UpdateBodyMass(body);
        if (body.body->isInWorld()) {
            body.body->activate(true);
            _world->updateSingleAabb(body.body.get());
        }
    } else if (state->role == ColliderRole::Own) {
        state->object->setWorldTransform(ColliderWorld(*state));
        _world->updateSingleAabb(state->object.get());
    }
}

void PhysicsWorld::MaterialChanged(Collider& collider) {
    ColliderState* state = Access::State(collider);
    if (!state)
        return;
    if (state->role == ColliderRole::Own) {
        state->object->setFriction(collider.Friction());
        state->object->setRestitution(collider.Bounciness());
    } else if (state->role == ColliderRole::Child) {
        UpdateBodyMass(*state->body);
    }
}

void PhysicsWorld::FlushExitsOf(Collider& collider) {
    _contacts.FlushPendingFor(collider);
}

ColliderState* PhysicsWorld::Resolve(const btCollisionObject* object, int childIndex) const {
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

bool PhysicsWorld::ShouldCollide(const ColliderState& a, const ColliderState& b) const {
    if (a.body && a.body == b.body)
        return false;
    if (!_layers.Collides(a.component->GetGameObject().Layer(), b.component->GetGameObject().Layer()))
        return false;
    if (a.trigger || b.trigger)
        return a.body || b.body;
    return IsDynamic(a.body) || IsDynamic(b.body);
}

bool PhysicsWorld::PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    Side sa = SideOf(a);
    Side sb = SideOf(b);
    if (!sa.ours || !sb.ours)
        return true;
    if (sa.collider && sb.collider)
        return ShouldCollide(*sa.collider, *sb.collider);
    if (sa.body && sa.body == sb.body)
        return false;
    // A compound body's children are solid; the layers of each child pair are checked by Bullet's
    // compound callbacks.
    if ((sa.collider && sa.collider->trigger) || (sb.collider && sb.collider->trigger))
        return true;
    return IsDynamic(sa.body) || IsDynamic(sb.body);
}

bool PhysicsWorld::BroadphaseAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    Side sa = SideOf(a);
    Side sb = SideOf(b);
    if (!sa.ours || !sb.ours)
        return true;
    if (!sa.body && !sb.body)
        return false;  // two static colliders never meet
    return !(sa.body && sa.body == sb.body);
}

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    _world->setGravity(ToBt(gravity));
    // Bullet updates only awake bodies; sleeping ones get it here.
    for (BodyState* state : _bodies) {
        if (state->component->UseGravity())
            state->body->setGravity(ToBt(gravity));
    }
}

Vector3 PhysicsWorld::Gravity() const {
    return FromBt(_world->getGravity());
}

// ---- joints ----

void PhysicsWorld::RegisterJoint(Joint& joint) {
    JointState*& link = Access::State(joint);
    if (!link) {
        auto state = std::make_unique<JointState>();
        state->component = &joint;
        link = state.get();
        _jointStates.push_back(std::move(state));
    }
    if (link->registered)
        return;
    link->registered = true;
    link->dirty = true;
    link->listIndex = _joints.size();
    _joints.push_back(link);
}

void PhysicsWorld::UnregisterJoint(Joint& joint) {
    JointState* state = Access::State(joint);
    if (!state || !state->registered)
        return;
    DestroyConstraint(*state);
    state->registered = false;
    state->bodyA = nullptr;
    state->bodyB = nullptr;
    SwapRemove(_joints, state);
}

void PhysicsWorld::ReleaseJoint(Joint& joint) {
    UnregisterJoint(joint);
    if (!Access::State(joint))
        return;
    EraseState(_jointStates, Access::State(joint));
}

void PhysicsWorld::JointChanged(Joint& joint, bool rebuild) {
    JointState* state = Access::State(joint);
    if (!state)
        return;
    if (rebuild || !state->constraint) {
        state->dirty = true;
        return;
    }
    state->constraint->setBreakingImpulseThreshold(Threshold(joint, _fixedDeltaTime));
    if (auto* character = dynamic_cast<CharacterJoint*>(&joint)) {
        auto* cone = static_cast<btConeTwistConstraint*>(state->constraint.get());
        cone->setLimit(character->Swing2Limit() * Math::DEG2RAD, character->Swing1Limit() * Math::DEG2RAD,
                       character->TwistLimit() * Math::DEG2RAD);
    }
}

void PhysicsWorld::DestroyConstraint(JointState& joint) {
    if (!joint.constraint)
        return;
    _world->removeConstraint(joint.constraint.get());
    joint.constraint.reset();
}

void PhysicsWorld::UpdateJoints(float dt) {
    for (JointState* state : _joints) {
        Joint& joint = *state->component;
        if (joint.IsBroken())
            continue;
        Rigidbody* own = joint.GetComponent<Rigidbody>();
        BodyState* a =
            own && Access::State(*own) && Access::State(*own)->registered ? Access::State(*own) : nullptr;
        Rigidbody* connected = joint.ConnectedBody();
        bool toWorld = connected == nullptr;  // none, or its object is gone: held by the world
        BodyState* b = nullptr;
        if (connected && Access::State(*connected) && Access::State(*connected)->registered) {
            b = Access::State(*connected);
        }
        bool usable = a && (toWorld || (b && b != a));
        bool same = state->bodyA == a && state->bodyB == b && state->connectedToWorld == toWorld &&
                    (state->constraint != nullptr) == usable;
        if (state->dirty || !same) {
            DestroyConstraint(*state);
            state->bodyA = a;
            state->bodyB = b;
            state->connectedToWorld = toWorld;
            state->dirty = false;
            if (usable)
                BuildConstraint(*state, a, b, toWorld, dt);
        }
        // A joint between bodies that are all kinematic (a ragdoll under animation) has nothing
        // to solve; it rests, keeping the frames it was built with.
        if (state->constraint) {
            state->solving = IsDynamic(a) || IsDynamic(b);
            state->constraint->setEnabled(state->solving);
        }
    }
}

void PhysicsWorld::BuildConstraint(JointState& state, BodyState* a, BodyState* b, bool toWorld, float dt) {
    Joint& joint = *state.component;
    btRigidBody& bodyA = *a->body;
    btRigidBody& bodyB = toWorld ? btTypedConstraint::getFixedBody() : *b->body;
    const btTransform& worldA = bodyA.getWorldTransform();
    btTransform worldB = toWorld ? btTransform::getIdentity() : bodyB.getWorldTransform();
    btTypedConstraint* constraint = nullptr;
    if (auto* character = dynamic_cast<CharacterJoint*>(&joint)) {
        const Transform& t = joint.GetTransform();
        btVector3 anchor = worldA.inverse() * ToBt(t.TransformPoint(character->Anchor()));
        btVector3 x = ToBt(Math::Normalized(character->Axis()));
        if (x.fuzzyZero())
            x.setValue(1, 0, 0);
        btVector3 y = ToBt(character->SwingAxis());
        y = y - x * x.dot(y);
        if (y.fuzzyZero()) {
            btVector3 z;
            btPlaneSpace1(x, y, z);
        }
        y.normalize();
        btVector3 z = x.cross(y);
        btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
        btTransform frameA(basis, anchor);
        btTransform frameB = worldB.inverse() * (worldA * frameA);
        auto* cone = new btConeTwistConstraint(bodyA, bodyB, frameA, frameB);
        cone->setLimit(character->Swing2Limit() * Math::DEG2RAD, character->Swing1Limit() * Math::DEG2RAD,
                       character->TwistLimit() * Math::DEG2RAD);
        constraint = cone;
    } else {
        btTransform frameB = worldB.inverse() * worldA;
        constraint = new btFixedConstraint(bodyA, bodyB, btTransform::getIdentity(), frameB);
    }
    constraint->setBreakingImpulseThreshold(Threshold(joint, dt));
    state.constraint.reset(constraint);
    _world->addConstraint(constraint, !Access::EnableCollision(joint));
    bodyA.activate(true);
    if (!toWorld)
        bodyB.activate(true);
}

void PhysicsWorld::CheckBrokenJoints() {
    for (JointState* state : _joints) {
        if (!state->constraint || !state->solving || state->constraint->isEnabled())
            continue;
        DestroyConstraint(*state);
        Access::MarkBroken(*state->component);
        Destroy(state->component);
    }
}

}  // namespace physics_detail
