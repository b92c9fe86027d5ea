#pragma once
/// Vectors, rotations and the angle helpers the game uses. The world is y-up with +z forward and
/// +x right; Euler angles are degrees applied in the order z, x, y and read back in 0..360.

#include <cmath>

#ifndef GLM_FORCE_XYZW_ONLY
#define GLM_FORCE_XYZW_ONLY
#endif
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

/// RGBA colour, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1)
        : r(red), g(green), b(blue), a(alpha) {}
    bool operator==(const Color&) const = default;
    Vector4 ToVector() const { return {r, g, b, a}; }
    static Color FromVector(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
};

namespace Math {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float DEG2RAD = PI / 180.0f;
inline constexpr float RAD2DEG = 180.0f / PI;
inline constexpr float EPSILON = 1e-5f;

inline const Vector3 ZERO{0, 0, 0};
inline const Vector3 ONE{1, 1, 1};
inline const Vector3 UP{0, 1, 0};
inline const Vector3 FORWARD{0, 0, 1};
inline const Vector3 RIGHT{1, 0, 0};
inline const Quaternion IDENTITY{1, 0, 0, 0};

inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);

/// Length of v; the zero vector for a vector shorter than EPSILON when normalised.
inline float Length(const Vector3& v) {
    return glm::length(v);
}
inline float Distance(const Vector3& a, const Vector3& b) {
    return glm::length(a - b);
}
Vector3 Normalized(const Vector3& v);
inline float Dot(const Vector3& a, const Vector3& b) {
    return glm::dot(a, b);
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return glm::cross(a, b);
}
inline bool IsZero(const Vector3& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

/// Unsigned angle in degrees between two vectors (0..180); 0 when either is zero.
float Angle(const Vector3& from, const Vector3& to);
/// Angle in degrees from `from` to `to`, signed by the turn about `axis`.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
/// Remainder of a / b with the sign of the dividend (as C's fmod).
inline float Mod(float a, float b) {
    return std::fmod(a, b);
}
/// An angle folded into 0..360.
float Repeat360(float degrees);
/// Shortest signed difference between two angles in degrees (-180..180].
float DeltaAngle(float current, float target);

/// Rotation from Euler angles in degrees (z first, then x, then y).
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) {
    return Euler(Vector3{x, y, z});
}
/// Euler angles in degrees, each in 0..360, of a rotation.
Vector3 EulerAngles(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
/// Rotation whose forward axis points along `forward` and whose up axis is as near `up` as possible.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = UP);
/// Spherical interpolation, t clamped to 0..1, along the shorter arc.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
/// Unsigned angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
inline Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    return q * v;
}
inline Quaternion Inverse(const Quaternion& q) {
    return glm::inverse(q);
}

/// Spherical interpolation of vectors: the direction turns by the fraction t of the angle between
/// them and the length moves from one length toward the other by t (t clamped to 0..1).
Vector3 Slerp(const Vector3& a, const Vector3& b, float t);

/// Projects v onto the plane with the given normal.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);

}  // namespace Math
