/*
 * Keeps a component's physics settings in its own fields and passes them on to a Bullet body owned
 * through `_state`. Setters for the settings store the new value, then have the current
 * PhysicsWorld apply it. Velocity, force and pose calls work on the Bullet body directly, but only
 * while it is registered; otherwise reads fall back to the stored velocities or the transform, and
 * forces are dropped. Code touching velocities goes through BodyWithVelocity, so that a pending
 * kinematic move is settled first.
 */
#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

using physics_detail::Access;
using physics_detail::BodyState;
using physics_detail::FromBt;
using physics_detail::PhysicsWorld;
using physics_detail::ToBt;

LK_REGISTER_COMPONENT(Rigidbody, "Rigidbody")

void Rigidbody::Reflect(Reflector<Rigidbody>& r) {
    // The velocities and `_state` are left out, so reflection sees only the settings.
    r.Field("_mass", &Rigidbody::_mass)
        .Field("_useGravity", &Rigidbody::_useGravity)
        .Field("_isKinematic", &Rigidbody::_isKinematic)
        .Field("_drag", &Rigidbody::_drag)
        .Field("_angularDrag", &Rigidbody::_angularDrag)
        .Field("_constraints", &Rigidbody::_constraints);
}

namespace {

// The Bullet body while the component is in the world, else nullptr.
btRigidBody* LiveBody(BodyState* state) {
    // A body can exist without being registered, so both are checked; callers need only test for
    // nullptr.
    return state && state->registered ? state->body.get() : nullptr;
}

// The live body for what reads or writes its velocities, which a kinematic one may owe.
btRigidBody* BodyWithVelocity(BodyState* state) {
    btRigidBody* body = LiveBody(state);
    if (body)
        physics_detail::OrderedDynamicsWorld::SettleVelocity(*body, state->kinematicMove);
    return body;
}

// With no current world this does nothing, and the new setting stays in the component's field.
void Reapply(Rigidbody& rb) {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->ApplyBodySettings(rb);
}

}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // The world may already be gone at this point, and a component without `_state` has nothing to
    // release.
    if (PhysicsWorld* world = PhysicsWorld::Current(); world && _state)
        world->ReleaseBody(*this);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->RegisterBody(*this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->UnregisterBody(*this);
}

void Rigidbody::SetMass(float mass) {
    if (_mass == mass)
        return;
    _mass = mass;
    Reapply(*this);
}

void Rigidbody::SetUseGravity(bool useGravity) {
    if (_useGravity == useGravity)
        return;
    _useGravity = useGravity;
    Reapply(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (_isKinematic == kinematic)
        return;
    // Must run before the flag changes and the settings are reapplied, while the body still holds
    // its dynamic velocity. Forces and simulation change the body but not these fields, so without
    // the copy they could hold an outdated value.
    if (btRigidBody* body = BodyWithVelocity(_state); body && kinematic) {
        _velocity = FromBt(body->getLinearVelocity());
        _angularVelocity = FromBt(body->getAngularVelocity());
    }
    _isKinematic = kinematic;
    Reapply(*this);
}

void Rigidbody::SetDrag(float drag) {
    if (_drag == drag)
        return;
    _drag = drag;
    Reapply(*this);
}

void Rigidbody::SetAngularDrag(float drag) {
    if (_angularDrag == drag)
        return;
    _angularDrag = drag;
    Reapply(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    if (_constraints == constraints)
        return;
    _constraints = constraints;
    Reapply(*this);
}

Vector3 Rigidbody::Velocity() const {
    if (btRigidBody* body = BodyWithVelocity(_state))
        return FromBt(body->getLinearVelocity());
    return _velocity;
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
    // Stored even when there is no live body or it is kinematic; Velocity() returns this value
    // while no body is live.
    _velocity = velocity;
    btRigidBody* body = BodyWithVelocity(_state);
    if (!body || _isKinematic)
        return;
    // The factor works per axis: with (1, 0, 1), a velocity of (2, 3, 4) becomes (2, 0, 4) on the
    // body, while `_velocity` keeps all three.
    body->setLinearVelocity(ToBt(velocity) * body->getLinearFactor());
    // Setting a velocity does not wake a sleeping body, and Bullet does not move one that sleeps.
    body->activate(true);
}

Vector3 Rigidbody::AngularVelocity() const {
    if (btRigidBody* body = BodyWithVelocity(_state))
        return FromBt(body->getAngularVelocity());
    return _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& angularVelocity) {
    _angularVelocity = angularVelocity;
    btRigidBody* body = BodyWithVelocity(_state);
    if (!body || _isKinematic)
        return;
    body->setAngularVelocity(ToBt(angularVelocity) * body->getAngularFactor());
    body->activate(true);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    btRigidBody* body = BodyWithVelocity(_state);
    if (!body || _isKinematic)
        return;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(f);  // integrated over the next step: Δv = F / m × step
            break;
        case ForceMode::Acceleration:
            // Dividing by the inverse mass cancels the mass in the step: at mass 2 (inverse 0.5),
            // an acceleration of 3 becomes a force of 6, and 6 / 2 gives 3 × step.
            body->applyCentralForce(f / body->getInvMass());
            break;
        case ForceMode::Impulse:
            // Takes effect at once, without the step length: an impulse of 10 on mass 2 adds 5 to
            // the velocity.
            body->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            // Only the added part is scaled by the factor; the velocity already there is kept as
            // it is.
            body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
            break;
    }
    body->activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    btRigidBody* body = BodyWithVelocity(_state);
    if (!body || _isKinematic)
        return;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            body->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Inverting the world inverse inertia gives the inertia itself, so the body's mass
            // distribution cancels out as mass does in AddForce.
            body->applyTorque(body->getInvInertiaTensorWorld().inverse() * t);
            break;
        case ForceMode::Impulse:
            body->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor());
            break;
    }
    body->activate(true);
}

Vector3 Rigidbody::Position() const {
    // The simulated pose wins over the component's transform while the body is live.
    if (btRigidBody* body = LiveBody(_state))
        return FromBt(body->getWorldTransform().getOrigin());
    return GetTransform().Position();
}

Quaternion Rigidbody::Rotation() const {
    if (btRigidBody* body = LiveBody(_state))
        return FromBt(body->getWorldTransform().getRotation());
    return GetTransform().Rotation();
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* body = LiveBody(_state);
    // Without a live body the answer is false, not asleep.
    return body && !body->isActive();
}

void Rigidbody::WakeUp() {
    if (btRigidBody* body = LiveBody(_state))
        body->activate(true);
}
