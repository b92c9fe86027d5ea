/*
 * Stores a collider's triangles as vertices plus index triples and hands them out in world space.
 * SetBox and SetPlane build their lists and pass them to SetTriangles, which stores them and
 * reports the shape change. Indices are checked when AppendWorldTriangles reads them.
 */
#include "engine/physics/collider_geometry.h"
#include "platform/physics.h"

LK_REGISTER_COMPONENT(MeshCollider, "MeshCollider")

void MeshCollider::Reflect(Reflector<MeshCollider>& r) {
    r.Inherit<Collider>()
        .Field("_vertices", &MeshCollider::_vertices)
        .Field("_indices", &MeshCollider::_indices);
}

void MeshCollider::SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices) {
    _vertices = std::move(vertices);
    _indices = std::move(indices);
    ShapeChanged();
}

void MeshCollider::SetBox(const Vector3& size) {
    Vector3 h = glm::abs(size) * 0.5f;
    std::vector<Vector3> vertices;
    // Bits 0, 1 and 2 of i pick the signs of x, y and z, so vertex 5 is (+h.x, -h.y, +h.z); the
    // index table depends on this numbering.
    for (int i = 0; i < 8; ++i)
        vertices.emplace_back(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
    // Two triangles per face, wound counter-clockwise seen from outside (as the box collider's).
    std::vector<int> indices = {1, 3, 7, 1, 7, 5, 0, 4, 6, 0, 6, 2, 2, 6, 7, 2, 7, 3,
                                0, 1, 5, 0, 5, 4, 4, 5, 7, 4, 7, 6, 0, 2, 3, 0, 3, 1};
    SetTriangles(std::move(vertices), std::move(indices));
}

void MeshCollider::SetPlane(const Vector2& size) {
    float hx = std::fabs(size.x) * 0.5f, hz = std::fabs(size.y) * 0.5f;
    std::vector<Vector3> vertices = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    // (b − a) × (c − a) points up for both triangles.
    SetTriangles(std::move(vertices), {0, 3, 2, 0, 2, 1});
}

void MeshCollider::AppendWorldTriangles(std::vector<Vector3>& out) const {
    const Transform& t = GetTransform();
    // An incomplete last triple is dropped: with 7 indices, only i = 0 and 3 run.
    for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
        // All three indices are checked before any corner is appended, so a bad triangle is
        // skipped whole.
        bool valid = true;
        for (size_t k = 0; k < 3; ++k) {
            valid = valid && _indices[i + k] >= 0 && static_cast<size_t>(_indices[i + k]) < _vertices.size();
        }
        if (!valid)
            continue;
        for (size_t k = 0; k < 3; ++k)
            out.push_back(t.TransformPoint(Center() + _vertices[static_cast<size_t>(_indices[i + k])]));
    }
}
