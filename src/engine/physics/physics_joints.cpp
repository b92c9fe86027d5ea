// PhysicsWorld's joints: Bullet constraints built between registered bodies before a step and
// checked for breaks after it.

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_helpers.h"
#include "engine/physics/physics_world.h"

namespace physics_detail {
namespace {

// Bullet compares an impulse per step, so the force is multiplied by the step time: a limit of 600
// at 0.02 s gives 12. There is one threshold for both limits, so the smaller counts, and the joint
// is unbreakable only if both are. Negative limits become 0.
float Threshold(const Joint& joint, float dt) {
    float limit = std::min(joint.BreakForce(), joint.BreakTorque());
    if (limit >= Joint::UNBREAKABLE)
        return SIMD_INFINITY;
    return std::max(limit, 0.0f) * dt;
}

}  // namespace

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
    // No constraint is built yet; UpdateJoints does that before a step, when the bodies at both
    // ends can be checked.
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
    // ReleaseBody clears links only in joints on the registered list, so a joint leaving that list
    // must not keep any.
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
    // Without a constraint there is nothing to adjust, so the change waits for UpdateJoints.
    // Otherwise limits are set in place, which keeps the frames and with them the rest pose.
    if (rebuild || !state->constraint) {
        state->dirty = true;
        return;
    }
    state->constraint->setBreakingImpulseThreshold(Threshold(joint, _fixedDeltaTime));
    if (auto* character = dynamic_cast<CharacterJoint*>(&joint)) {
        // The cast holds because BuildConstraint makes a cone twist for each CharacterJoint.
        auto* cone = static_cast<btConeTwistConstraint*>(state->constraint.get());
        cone->setLimit(character->Swing2Limit() * Math::DEG2RAD, character->Swing1Limit() * Math::DEG2RAD,
                       character->TwistLimit() * Math::DEG2RAD);
    }
}

void PhysicsWorld::DestroyConstraint(JointState& joint) {
    if (!joint.constraint)
        return;
    // The world keeps a raw pointer, so removal has to precede the reset.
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
        // A connected body that exists but is not registered gives no constraint rather than a tie
        // to the world; a joint from a body to itself gives none either.
        bool usable = a && (toWorld || (b && b != a));
        // Compares with the last attempt, including whether it produced a constraint, so an
        // unusable joint is not retried each step until one of its ends changes.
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
            // Stored so that CheckBrokenJoints can tell a constraint put to rest here from one
            // that Bullet disabled.
            state->solving = IsDynamic(a) || IsDynamic(b);
            state->constraint->setEnabled(state->solving);
        }
    }
}

// Takes the present relative pose as the rest pose, by choosing frameB so that both frames
// coincide in the world. For a fixed joint without rotation, A at x = 5 and B at x = 2 give an
// offset of 3. b may be null only with toWorld.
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
        // Removes the part of the swing axis that lies along x: x = (1, 0, 0) and swing (1, 1, 0)
        // leave (0, 1, 0). A zero or parallel swing axis leaves nothing, so any perpendicular is
        // taken instead.
        y = y - x * x.dot(y);
        if (y.fuzzyZero()) {
            btVector3 z;
            btPlaneSpace1(x, y, z);
        }
        y.normalize();
        btVector3 z = x.cross(y);
        // The constructor takes rows, so the axes end up as columns, with x as the twist axis of
        // the cone.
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
    // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
    _world->addConstraint(constraint, !Access::EnableCollision(joint));
    bodyA.activate(true);
    if (!toWorld)
        bodyB.activate(true);
}

void PhysicsWorld::CheckBrokenJoints() {
    for (JointState* state : _joints) {
        // Bullet disables a constraint whose impulse passes the threshold. This has to run after
        // the step and before the next UpdateJoints, which would enable it again.
        if (!state->constraint || !state->solving || state->constraint->isEnabled())
            continue;
        DestroyConstraint(*state);
        Access::MarkBroken(*state->component);
        Destroy(state->component);
    }
}

}  // namespace physics_detail
