/*
 * Stores the joint's frame and limits and passes edits on. New limits go straight to the current
 * physics world, while a new anchor or new axes go through Changed().
 */
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

LK_REGISTER_COMPONENT(CharacterJoint, "CharacterJoint")

void CharacterJoint::Reflect(Reflector<CharacterJoint>& r) {
    r.Inherit<Joint>()
        .Field("_anchor", &CharacterJoint::_anchor)
        .Field("_axis", &CharacterJoint::_axis)
        .Field("_swingAxis", &CharacterJoint::_swingAxis)
        .Field("_twistLimit", &CharacterJoint::_twistLimit)
        .Field("_swing1Limit", &CharacterJoint::_swing1Limit)
        .Field("_swing2Limit", &CharacterJoint::_swing2Limit);
}

void CharacterJoint::SetLimits(float twist, float swing1, float swing2) {
    _twistLimit = twist;
    _swing1Limit = swing1;
    _swing2Limit = swing2;
    // With no current world the limits are only stored in the fields.
    if (auto* world = physics_detail::PhysicsWorld::Current())
        world->JointChanged(*this, false);
}

void CharacterJoint::SetAnchor(const Vector3& anchor) {
    _anchor = anchor;
    Changed();
}

// Both axes are stored before the single Changed() call, so no one is told of a half-updated pair.
void CharacterJoint::SetAxes(const Vector3& twistAxis, const Vector3& swingAxis) {
    _axis = twistAxis;
    _swingAxis = swingAxis;
    Changed();
}
