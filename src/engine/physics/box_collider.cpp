/*
 * Stores a box's size, reporting it through ShapeChanged only when it really differs, and leaves
 * the making of its world triangles to the geometry helper shared with other code.
 */
#include "engine/physics/collider_geometry.h"
#include "platform/physics.h"

LK_REGISTER_COMPONENT(BoxCollider, "BoxCollider")

void BoxCollider::Reflect(Reflector<BoxCollider>& r) {
    r.Inherit<Collider>().Field("_size", &BoxCollider::_size);
}

void BoxCollider::SetSize(const Vector3& size) {
    if (_size == size)
        return;
    _size = size;
    ShapeChanged();
}

void BoxCollider::AppendWorldTriangles(std::vector<Vector3>& out) const {
    physics_detail::AppendBoxTriangles(GetTransform(), Center(), _size, out);
}
