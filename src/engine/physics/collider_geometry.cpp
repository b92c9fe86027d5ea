/*
 * Turns collider fields and transforms into world-space geometry without touching Bullet. Sizes
 * are taken as absolute values, so a negative size or scale still gives a proper extent. Spheres
 * and capsules stay round under uneven scale by taking the largest scale that applies to their
 * radius.
 */
#include "engine/physics/collider_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace physics_detail {

Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    // Voronoi regions of the triangle (Ericson, Real-Time Collision Detection, 5.1.5).
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    // The corners and edges are ruled out step by step, each test reusing the dot products before
    // it; only a point that projects into the face reaches the end.
    if (d1 <= 0 && d2 <= 0)
        return a;
    Vector3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    Vector3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The three areas become weights that sum to 1. For a = (0,0,0), b = (4,0,0), c = (0,4,0) and
    // p = (1,1,5), va = 128 and vb = vc = 64, so the weights of b and c are 0.25 and the result is
    // (1,1,0).
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

void CapsuleSegment(const CapsuleCollider& capsule, Vector3& from, Vector3& to, float& radius) {
    const Transform& t = capsule.GetTransform();
    Vector3 scale = glm::abs(t.LossyScale());
    int axis = std::clamp(capsule.Direction(), 0, 2);
    float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    radius = std::fabs(capsule.Radius()) * across;
    // Height includes both caps. Radius 0.5, height 2, axis y and scale (1, 2, 3) give a radius of
    // 1.5 and a half segment of 2 - 1.5 = 0.5. A height below the diameter would go negative, so
    // it stops at 0 and leaves a sphere.
    float half = std::max(std::fabs(capsule.Height()) * scale[axis] * 0.5f - radius, 0.0f);
    Vector3 direction(0);
    direction[axis] = 1;
    Vector3 center = t.TransformPoint(capsule.Center());
    // Only the rotation is applied here, since half already contains the scale.
    Vector3 along = t.Rotation() * direction * half;
    from = center - along;
    to = center + along;
}

void SphereWorld(const SphereCollider& sphere, Vector3& center, float& radius) {
    const Transform& t = sphere.GetTransform();
    Vector3 scale = glm::abs(t.LossyScale());
    center = t.TransformPoint(sphere.Center());
    radius = std::fabs(sphere.Radius()) * std::max({scale.x, scale.y, scale.z});
}

void AppendBoxTriangles(const Transform& transform, const Vector3& center, const Vector3& size,
                        std::vector<Vector3>& out) {
    Vector3 h = glm::abs(size) * 0.5f;
    // Corner i has x from bit 0, y from bit 1, z from bit 2 (0 = minus, 1 = plus).
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        Vector3 local(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        corners[i] = transform.TransformPoint(center + local);
    }
    // Each face as a quad wound counter-clockwise seen from outside.
    static constexpr int FACES[6][4] = {
        {1, 3, 7, 5},  // +x
        {0, 4, 6, 2},  // -x
        {2, 6, 7, 3},  // +y
        {0, 1, 5, 4},  // -y
        {4, 5, 7, 6},  // +z
        {0, 2, 3, 1},  // -z
    };
    // A mirrored transform turns the winding inside out; flip it back.
    Vector3 scale = transform.LossyScale();
    // Only an odd number of negative axes mirrors: scale (-1, 1, 1) does, while (-1, -1, 1) is
    // just a half turn and keeps the winding.
    bool mirrored = scale.x * scale.y * scale.z < 0;
    for (const auto& face : FACES) {
        const Vector3& a = corners[face[0]];
        const Vector3& b = corners[face[1]];
        const Vector3& c = corners[face[2]];
        const Vector3& d = corners[face[3]];
        if (mirrored) {
            out.insert(out.end(), {a, c, b, a, d, c});
        } else {
            out.insert(out.end(), {a, b, c, a, c, d});
        }
    }
}

}  // namespace physics_detail
