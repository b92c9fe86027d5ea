/*
 * Keeps a sphere's radius and reports a shape change when a different value is set.
 */
#include "platform/physics.h"

LK_REGISTER_COMPONENT(SphereCollider, "SphereCollider")

void SphereCollider::Reflect(Reflector<SphereCollider>& r) {
    r.Inherit<Collider>().Field("_radius", &SphereCollider::_radius);
}

void SphereCollider::SetRadius(float radius) {
    if (_radius == radius)
        return;
    _radius = radius;
    ShapeChanged();
}
