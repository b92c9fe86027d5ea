// PhysicsWorld's bodies: a Bullet rigid body with a compound shape per Rigidbody, its settings,
// mass and teleports.

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_helpers.h"
#include "engine/physics/physics_world.h"

namespace physics_detail {
namespace {

// A kinematic body moved further than this in one step jumped (placed from a pool, say) instead of
// sweeping through the world: it gets no push velocity from the move.
constexpr float KINEMATIC_TELEPORT_DISTANCE = 1.0f;
constexpr float MIN_MASS = 1e-4f;
// A body without solid colliders still turns like a ball of this radius.
constexpr float FALLBACK_INERTIA_RADIUS = 0.5f;

// Bullet damps by (1 − d)^dt; the game's drag means v ← v / (1 + drag × dt) per step.
float BulletDamping(float drag, float dt) {
    if (drag <= 0 || dt <= 0)
        return 0;
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

}  // namespace

void PhysicsWorld::TeleportBody(BodyState& state, bool fromRegistration) {
    Transform& t = *state.transform;
    btTransform target = ToBt(t.Position(), t.Rotation());
    btRigidBody& body = *state.body;
    // The distance counts from where the body was at the last step (or its last teleport), not from
    // the last push: queries push too, and a move made in pieces with queries between them must
    // come out as the same sweep or teleport as one made at once.
    bool sweep = state.component->IsKinematic() && !fromRegistration &&
                 (target.getOrigin() - body.getInterpolationWorldTransform().getOrigin()).length() <=
                     KINEMATIC_TELEPORT_DISTANCE;
    body.setWorldTransform(target);
    state.written = target;
    // A kinematic body keeps its previous pose as the interpolation pose, so Bullet derives the
    // velocity that pushes dynamic bodies out of its way.
    if (!sweep)
        body.setInterpolationWorldTransform(target);
    if (body.isInWorld()) {
        body.activate(true);
        UpdateBounds(body);
    }
}

BodyState& PhysicsWorld::BodyOf(Rigidbody& rb) {
    BodyState*& link = Access::State(rb);
    if (link)
        return *link;
    auto state = std::make_unique<BodyState>();
    state->component = &rb;
    state->transform = &rb.GetTransform();
    state->id = _nextBodyId++;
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
    OrderedDynamicsWorld::SettleVelocity(body, state.kinematicMove);  // overwritten next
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
    OrderedDynamicsWorld::SettleVelocity(body, state->kinematicMove);
    Access::MirrorVelocity(rb) = FromBt(body.getLinearVelocity());
    Access::MirrorAngularVelocity(rb) = FromBt(body.getAngularVelocity());
    for (JointState* joint : _joints) {
        if (joint->bodyA == state || joint->bodyB == state) {
            DestroyConstraint(*joint);
            joint->dirty = true;
        }
    }
    if (body.isInWorld()) {
        ForgetStaleBounds(body);
        _world->removeRigidBody(&body);
    }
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
    NearRulesChanged();
    btRigidBody& body = *state->body;
    OrderedDynamicsWorld::SettleVelocity(body, state->kinematicMove);  // a dynamic body keeps it
    bool kinematic = rb.IsKinematic();
    bool flagChange = body.isKinematicObject() != kinematic;
    bool inWorld = body.isInWorld();
    // Bullet sorts bodies by kind when they are added, so a kinematic switch re-adds the body.
    if (flagChange && inWorld) {
        ForgetStaleBounds(body);
        _world->removeRigidBody(&body);
    }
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
}  // namespace physics_detail
