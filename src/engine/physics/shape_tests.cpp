#include "engine/physics/shape_tests.h"

#include <algorithm>
#include <cmath>

namespace physics_detail {
namespace {

// Slack for the separating-axis tests: edges that are nearly parallel give cross products near
// zero, and a touching pair should not fall apart on rounding.
constexpr float AXIS_EPSILON = 1e-6f;

float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

// Where a ray from `origin` along `dir` (unit) first enters a sphere; false when it starts inside
// or on it, or passes by.
bool RaySphere(const btVector3& origin, const btVector3& dir, const btVector3& center, float radius,
               float& t) {
    btVector3 m = origin - center;
    float c = m.dot(m) - radius * radius;
    if (c <= 0)
        return false;
    float b = m.dot(dir);
    if (b >= 0)
        return false;  // outside and moving away
    float disc = b * b - c;
    if (disc < 0)
        return false;
    t = -b - std::sqrt(disc);
    return true;
}

// The capsule's segment runs along `axis` from −half to +half in its own frame.
bool RayCapsuleLocal(const btVector3& o, const btVector3& d, int axis, float half, float radius, float& t,
                     btVector3& normal) {
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    auto axisPoint = [&](const btVector3& p) {
        btVector3 q(0, 0, 0);
        q[axis] = Clamp(p[axis], -half, half);
        return q;
    };
    if ((o - axisPoint(o)).length2() <= radius * radius)
        return false;  // starts inside
    bool hit = false;
    float best = 0;
    // The side: |(o + t d) projected off the axis| = radius, within the segment.
    float a = d[u] * d[u] + d[v] * d[v];
    if (a > 1e-12f) {
        float b = o[u] * d[u] + o[v] * d[v];
        float c = o[u] * o[u] + o[v] * o[v] - radius * radius;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float s = (-b - std::sqrt(disc)) / a;
            float along = o[axis] + s * d[axis];
            if (s >= 0 && along >= -half && along <= half) {
                hit = true;
                best = s;
            }
        }
    }
    // The caps.
    for (float end : {-half, half}) {
        btVector3 center(0, 0, 0);
        center[axis] = end;
        float s = 0;
        if (RaySphere(o, d, center, radius, s) && (!hit || s < best)) {
            hit = true;
            best = s;
        }
    }
    if (!hit)
        return false;
    t = best;
    btVector3 p = o + d * t;
    normal = p - axisPoint(p);
    return true;
}

bool RayBoxLocal(const btVector3& o, const btVector3& d, const btVector3& h, float& t, btVector3& normal) {
    if (std::fabs(o.x()) <= h.x() && std::fabs(o.y()) <= h.y() && std::fabs(o.z()) <= h.z())
        return false;  // starts inside or on the surface
    float enter = -SIMD_INFINITY, exit = SIMD_INFINITY;
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i])
                return false;  // parallel to this slab and outside it
            continue;
        }
        float inv = 1.0f / d[i];
        float t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            enterAxis = i;
        }
        exit = std::min(exit, t1);
    }
    if (enterAxis < 0 || enter > exit || enter < 0)
        return false;
    t = enter;
    normal.setValue(0, 0, 0);
    normal[enterAxis] = d[enterAxis] > 0 ? -1.0f : 1.0f;
    return true;
}

// Whether the segment p + s·e (s in [0, 1]) comes within sqrt(limit2) of the box |x| <= h. The
// squared distance is a sum of clamped squares, a quadratic between the points where the segment
// crosses a face plane, so its minimum is among the ends and each piece's lowest point. Those are
// tried one by one and the answer is given at the first that is close enough: the same answer as
// comparing their minimum, with each value worked out the same way.
bool SegmentWithinBox(const btVector3& p, const btVector3& e, const btVector3& h, float limit2) {
    auto at = [&](float s) {
        float sum = 0;
        for (int i = 0; i < 3; ++i) {
            float x = p[i] + s * e[i];
            float over = x < -h[i] ? x + h[i] : (x > h[i] ? x - h[i] : 0.0f);
            sum += over * over;
        }
        return sum;
    };
    float best = std::min(at(0), at(1));
    if (std::isnan(best))
        return false;  // a minimum that starts from nothing stays nothing
    if (best <= limit2)
        return true;
    float cuts[8];
    int count = 0;
    cuts[count++] = 0;
    cuts[count++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(e[i]) < 1e-12f)
            continue;
        for (float plane : {-h[i], h[i]}) {
            float s = (plane - p[i]) / e[i];
            if (s > 0 && s < 1 && count < 8)
                cuts[count++] = s;
        }
    }
    for (int i = 1; i < count; ++i) {  // at most eight: an insertion sort
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);
    }
    for (int k = 0; k + 1 < count; ++k) {
        float s0 = cuts[k], s1 = cuts[k + 1];
        if (s1 <= s0)
            continue;
        float mid = 0.5f * (s0 + s1);
        // On this piece each axis is below, inside or above its slab throughout.
        float qa = 0, qb = 0;
        for (int i = 0; i < 3; ++i) {
            float x = p[i] + mid * e[i];
            if (x < -h[i] || x > h[i]) {
                float bound = x < -h[i] ? -h[i] : h[i];
                qa += e[i] * e[i];
                qb += (p[i] - bound) * e[i];
            }
        }
        if (qa > 0 && at(Clamp(-qb / qa, s0, s1)) <= limit2)
            return true;
    }
    return false;
}

// Squared distance from the point to the box |x| <= h; what SegmentWithinBox works out for a
// segment of length zero, summed in the same order.
float PointBoxDistance2(const btVector3& p, const btVector3& h) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        float x = p[i];
        float over = x < -h[i] ? x + h[i] : (x > h[i] ? x - h[i] : 0.0f);
        sum += over * over;
    }
    return sum;
}

bool BoxBox(const btTransform& a, const btVector3& ha, const btTransform& b, const btVector3& hb) {
    // b in a's frame.
    btMatrix3x3 r = a.getBasis().transposeTimes(b.getBasis());
    btVector3 t = a.getBasis().transpose() * (b.getOrigin() - a.getOrigin());
    btMatrix3x3 absR;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            absR[i][j] = std::fabs(r[i][j]) + AXIS_EPSILON;
    }
    for (int i = 0; i < 3; ++i) {
        float rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (std::fabs(t[i]) > ha[i] + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        float proj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(proj) > ra + hb[j])
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            float proj = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(proj) > ra + rb)
                return false;
        }
    }
    return true;
}

void CapsuleOf(const btCapsuleShape& capsule, int& axis, float& half, float& radius) {
    axis = capsule.getUpAxis();
    half = capsule.getHalfHeight();
    radius = capsule.getRadius();
}

// A sphere or capsule as a segment with a radius, in world space.
void RoundSegment(const WorldShape& shape, btVector3& from, btVector3& to, float& radius) {
    if (shape.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        from = to = shape.pose.getOrigin();
        radius = static_cast<const btSphereShape&>(*shape.shape).getRadius();
        return;
    }
    int axis = 1;
    float half = 0;
    CapsuleOf(static_cast<const btCapsuleShape&>(*shape.shape), axis, half, radius);
    btVector3 along(0, 0, 0);
    along[axis] = half;
    from = shape.pose * -along;
    to = shape.pose * along;
}

// Squared distance between segments p1q1 and p2q2 (the closest points of both, clamped).
float SegmentSegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                              const btVector3& q2) {
    btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    float s = 0, t = 0;
    if (a <= 1e-12f && e <= 1e-12f)
        return r.dot(r);
    if (a <= 1e-12f) {
        t = Clamp(f / e, 0, 1);
    } else {
        float c = d1.dot(r);
        if (e <= 1e-12f) {
            s = Clamp(-c / a, 0, 1);
        } else {
            float b = d1.dot(d2), denom = a * e - b * b;
            s = denom > 1e-12f ? Clamp((b * f - c * e) / denom, 0, 1) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = Clamp(-c / a, 0, 1);
            } else if (t > 1) {
                t = 1;
                s = Clamp((b - c) / a, 0, 1);
            }
        }
    }
    btVector3 gap = (p1 + d1 * s) - (p2 + d2 * t);
    return gap.dot(gap);
}

}  // namespace

bool RayHitsPrimitive(const WorldShape& target, const btVector3& from, const btVector3& direction,
                      float length, float& distance, btVector3& normal) {
    const btTransform& pose = target.pose;
    switch (target.shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            float radius = static_cast<const btSphereShape&>(*target.shape).getRadius();
            float t = 0;
            if (!RaySphere(from, direction, pose.getOrigin(), radius, t) || t >= length)
                return false;
            distance = t;
            normal = (from + direction * t - pose.getOrigin()).normalized();
            return true;
        }
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(*target.shape).getHalfExtentsWithMargin();
            btVector3 o = pose.invXform(from);
            btVector3 d = pose.getBasis().transpose() * direction;
            float t = 0;
            btVector3 local;
            if (!RayBoxLocal(o, d, h, t, local) || t >= length)
                return false;
            distance = t;
            normal = pose.getBasis() * local;
            return true;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            int axis = 1;
            float half = 0, radius = 0;
            CapsuleOf(static_cast<const btCapsuleShape&>(*target.shape), axis, half, radius);
            btVector3 o = pose.invXform(from);
            btVector3 d = pose.getBasis().transpose() * direction;
            float t = 0;
            btVector3 local;
            if (!RayCapsuleLocal(o, d, axis, half, radius, t, local) || t >= length)
                return false;
            distance = t;
            normal = (pose.getBasis() * local).normalized();
            return true;
        }
        default:
            return false;
    }
}

bool BoxTouchesPrimitive(const btTransform& box, const btVector3& half, const WorldShape& target) {
    switch (target.shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            return BoxBox(box, half, target.pose,
                          static_cast<const btBoxShape&>(*target.shape).getHalfExtentsWithMargin());
        case SPHERE_SHAPE_PROXYTYPE: {
            float radius = static_cast<const btSphereShape&>(*target.shape).getRadius();
            btVector3 c = box.invXform(target.pose.getOrigin());
            btVector3 nearest(Clamp(c.x(), -half.x(), half.x()), Clamp(c.y(), -half.y(), half.y()),
                              Clamp(c.z(), -half.z(), half.z()));
            return (c - nearest).length2() <= radius * radius;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            int axis = 1;
            float h = 0, radius = 0;
            CapsuleOf(static_cast<const btCapsuleShape&>(*target.shape), axis, h, radius);
            btVector3 along(0, 0, 0);
            along[axis] = h;
            btVector3 p0 = box.invXform(target.pose * -along);
            btVector3 p1 = box.invXform(target.pose * along);
            return SegmentWithinBox(p0, p1 - p0, half, radius * radius);
        }
        default:
            return false;
    }
}

bool PrimitivesTouch(const WorldShape& a, const WorldShape& b) {
    bool boxA = a.shape->getShapeType() == BOX_SHAPE_PROXYTYPE;
    bool boxB = b.shape->getShapeType() == BOX_SHAPE_PROXYTYPE;
    if (boxA && boxB) {
        return BoxBox(a.pose, static_cast<const btBoxShape&>(*a.shape).getHalfExtentsWithMargin(), b.pose,
                      static_cast<const btBoxShape&>(*b.shape).getHalfExtentsWithMargin());
    }
    btVector3 r0, r1;
    float radius = 0;
    if (boxA || boxB) {
        const WorldShape& box = boxA ? a : b;
        const WorldShape& round = boxA ? b : a;
        const auto& shape = static_cast<const btBoxShape&>(*box.shape);
        if (round.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            // A sphere's segment is a point: the same distance as below, without the pieces.
            float reach = static_cast<const btSphereShape&>(*round.shape).getRadius() + shape.getMargin();
            btVector3 p = box.pose.invXform(round.pose.getOrigin());
            return PointBoxDistance2(p, shape.getHalfExtentsWithoutMargin()) <= reach * reach;
        }
        RoundSegment(round, r0, r1, radius);
        // The box's core, and its margin added to the other shape's radius.
        float reach = radius + shape.getMargin();
        btVector3 p0 = box.pose.invXform(r0), p1 = box.pose.invXform(r1);
        return SegmentWithinBox(p0, p1 - p0, shape.getHalfExtentsWithoutMargin(), reach * reach);
    }
    btVector3 s0, s1;
    float other = 0;
    RoundSegment(a, r0, r1, radius);
    RoundSegment(b, s0, s1, other);
    return SegmentSegmentDistance2(r0, r1, s0, s1) <= (radius + other) * (radius + other);
}

bool BoxTouchesTriangle(const btVector3& h, const btVector3& a, const btVector3& b, const btVector3& c) {
    // The box's face normals.
    for (int i = 0; i < 3; ++i) {
        if (std::min({a[i], b[i], c[i]}) > h[i] || std::max({a[i], b[i], c[i]}) < -h[i])
            return false;
    }
    // The triangle's plane.
    btVector3 e0 = b - a, e1 = c - b, e2 = a - c;
    btVector3 n = e0.cross(e1);
    float reach = h.x() * std::fabs(n.x()) + h.y() * std::fabs(n.y()) + h.z() * std::fabs(n.z());
    if (std::fabs(n.dot(a)) > reach + AXIS_EPSILON)
        return false;
    // Each box axis crossed with each triangle edge.
    const btVector3 edges[3] = {e0, e1, e2};
    for (const btVector3& e : edges) {
        for (int i = 0; i < 3; ++i) {
            btVector3 unit(0, 0, 0);
            unit[i] = 1;
            btVector3 axis = unit.cross(e);
            if (axis.length2() < 1e-12f)
                continue;
            float pa = axis.dot(a), pb = axis.dot(b), pc = axis.dot(c);
            float r = h.x() * std::fabs(axis.x()) + h.y() * std::fabs(axis.y()) + h.z() * std::fabs(axis.z());
            if (std::min({pa, pb, pc}) > r + AXIS_EPSILON || std::max({pa, pb, pc}) < -r - AXIS_EPSILON)
                return false;
        }
    }
    return true;
}

}  // namespace physics_detail
