/*
 * Forwards a joint's lifetime and setting changes to the current physics world, looked up anew in
 * each call; with no world, the setters still store their value and nothing else happens.
 */
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

using physics_detail::PhysicsWorld;

void Joint::Reflect(Reflector<Joint>& r) {
    r.Field("_connectedBody", &Joint::_connectedBody)
        .Field("_breakForce", &Joint::_breakForce)
        .Field("_breakTorque", &Joint::_breakTorque)
        .Field("_enableCollision", &Joint::_enableCollision);
}

Joint::~Joint() {
    // Only a joint that holds _state is released, and the call is skipped when there is no world
    // left to ask.
    if (PhysicsWorld* world = PhysicsWorld::Current(); world && _state)
        world->ReleaseJoint(*this);
}

void Joint::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->RegisterJoint(*this);
}

void Joint::OnDisable() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->UnregisterJoint(*this);
}

void Joint::SetConnectedBody(Rigidbody* body) {
    _connectedBody = body;
    Changed();
}

// Passes false where Changed() passes true, so the world can tell a new limit from a new connected
// body.
void Joint::SetBreakForce(float force) {
    _breakForce = force;
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->JointChanged(*this, false);
}

void Joint::SetBreakTorque(float torque) {
    _breakTorque = torque;
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->JointChanged(*this, false);
}

void Joint::Changed() {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->JointChanged(*this, true);
}
