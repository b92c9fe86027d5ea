/*
 * Registers the FixedJoint component, which reflects nothing beyond what it inherits from Joint.
 */
#include "platform/physics.h"

LK_REGISTER_COMPONENT(FixedJoint, "FixedJoint")

void FixedJoint::Reflect(Reflector<FixedJoint>& r) {
    r.Inherit<Joint>();
}
