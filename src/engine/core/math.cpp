/*
 * Vector and rotation helpers on top of glm, with angles in degrees at the interface and radians
 * only inside. The functions build on each other: SignedAngle on Angle, DeltaAngle on Repeat360,
 * RotateTowards on the quaternion Angle and Slerp. Inputs without a usable direction, such as zero
 * vectors, get a fixed answer before any division by their length. Euler and EulerAngles share one
 * rotation order and have to change together.
 */
#include "platform/math.h"

#include <algorithm>

namespace Math {

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 delta = target - current;
    float distance = glm::length(delta);
    // The zero test matters when maxDistance is negative: without it, equal points would divide by
    // zero.
    if (distance <= maxDistance || distance == 0.0f)
        return target;
    return current + delta / distance * maxDistance;
}

Vector3 Normalized(const Vector3& v) {
    float length = glm::length(v);
    return length > EPSILON ? v / length : ZERO;
}

float Angle(const Vector3& from, const Vector3& to) {
    float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < 1e-15f)
        return 0.0f;
    // Rounding can push the quotient slightly past 1, where acos returns NaN.
    float cosine = Clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * RAD2DEG;
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float unsignedAngle = Angle(from, to);
    // A cross product of zero or at right angles to the axis counts as positive.
    float sign = glm::dot(axis, glm::cross(from, to)) < 0.0f ? -1.0f : 1.0f;
    return unsignedAngle * sign;
}

float Repeat360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f)
        r += 360.0f;
    // fmod of a value just below zero can round to exactly 360 after the addition.
    return r >= 360.0f ? 0.0f : r;
}

// The result lies above -180 and up to 180, the short way round: from 350 to 10, -340 wraps to 20;
// from 10 to 350, 340 becomes -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat360(target - current);
    return delta > 180.0f ? delta - 360.0f : delta;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * DEG2RAD, Normalized(axis));
}

Quaternion Euler(const Vector3& degrees) {
    Quaternion qx = glm::angleAxis(degrees.x * DEG2RAD, RIGHT);
    Quaternion qy = glm::angleAxis(degrees.y * DEG2RAD, UP);
    Quaternion qz = glm::angleAxis(degrees.z * DEG2RAD, FORWARD);
    // The rightmost factor acts first: a vector turns about z, then x, then y.
    return qy * qx * qz;
}

Vector3 EulerAngles(const Quaternion& q) {
    // R = Ry * Rx * Rz; glm matrices are column-major, so element (row i, column j) is m[j][i].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // For this order the element equals -sin(x), so x follows from it alone, and near ±1 y and z
    // turn about the same line.
    float r12 = m[2][1];
    float x = std::asin(Clamp(-r12, -1.0f, 1.0f));
    float y, z;
    if (std::fabs(r12) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the whole turn about the vertical into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    // Negative angles come back wrapped, so an x of -30 reads as 330.
    return {Repeat360(x * RAD2DEG), Repeat360(y * RAD2DEG), Repeat360(z * RAD2DEG)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 z = Normalized(forward);
    if (IsZero(z))
        return IDENTITY;
    Vector3 x = glm::cross(up, z);
    if (glm::dot(x, x) < 1e-12f) {
        // Forward is parallel to up: pick any perpendicular right axis.
        x = glm::cross(std::fabs(z.y) < 0.99f ? UP : FORWARD, z);
    }
    x = glm::normalize(x);
    // Recomputing y from z and x keeps the basis orthogonal even when the given up leans towards
    // forward.
    Vector3 y = glm::cross(z, x);
    glm::mat3 basis(x, y, z);
    return glm::normalize(glm::quat_cast(basis));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    Quaternion target = b;
    // A quaternion and its negative are the same rotation; flipping one makes the blend take the
    // shorter arc.
    if (glm::dot(a, b) < 0.0f)
        target = -b;
    return glm::normalize(glm::slerp(a, target, t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // The dot product is the cosine of half the angle between the rotations, hence the doubling.
    return d > 1.0f - 1e-7f ? 0.0f : std::acos(d) * 2.0f * RAD2DEG;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f)
        return to;
    // With 90 degrees to go and maxDegrees 30, t is 1/3; the zero case has already returned, so
    // the division is sound.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vector3 Slerp(const Vector3& a, const Vector3& b, float t) {
    t = Clamp01(t);
    float lengthA = glm::length(a), lengthB = glm::length(b);
    if (lengthA < EPSILON || lengthB < EPSILON)
        return a + (b - a) * t;
    Vector3 from = a / lengthA, to = b / lengthB;
    float angle = std::acos(Clamp(glm::dot(from, to), -1.0f, 1.0f));
    // Length and direction are blended separately: halfway between lengths 2 and 4 the result has
    // length 3.
    float length = lengthA + (lengthB - lengthA) * t;
    if (angle < 1e-5f)
        return from * length;
    Vector3 axis = glm::cross(from, to);
    if (glm::dot(axis, axis) < 1e-12f) {
        // Opposite directions: turn about any axis perpendicular to the first.
        axis = glm::cross(from, std::fabs(from.y) < 0.99f ? UP : RIGHT);
    }
    return glm::angleAxis(angle * t, glm::normalize(axis)) * from * length;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    float lengthSquared = glm::dot(planeNormal, planeNormal);
    if (lengthSquared < 1e-15f)
        return v;
    // Dividing by the squared length lets the normal have any length: (1, 2, 3) on the normal (0,
    // 2, 0) gives (1, 0, 3).
    return v - planeNormal * (glm::dot(v, planeNormal) / lengthSquared);
}

}  // namespace Math
