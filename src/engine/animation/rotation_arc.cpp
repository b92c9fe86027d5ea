#include "engine/animation/rotation_arc.h"

#include <cmath>

// The steps below are those of Math::Slerp and glm::slerp in the same order, split into the part
// that depends on the keys only (here) and the part that depends on t (At).
RotationArc::RotationArc(const Quaternion& from, const Quaternion& to) : _from(from), _to(to), _target(to) {
    if (glm::dot(from, to) < 0.0f)
        _target = -to;
    float cosTheta = glm::dot(from, _target);
    if (cosTheta < 0.0f) {
        _target = -_target;
        cosTheta = -cosTheta;
    }
    _linear = cosTheta > 1.0f - glm::epsilon<float>();
    if (!_linear) {
        _angle = std::acos(cosTheta);
        _sinAngle = std::sin(_angle);
    }
}

Quaternion RotationArc::At(float t) const {
    if (_linear)
        return Math::Slerp(_from, _to, t);
    t = Math::Clamp01(t);
    return glm::normalize((std::sin((1.0f - t) * _angle) * _from + std::sin(t * _angle) * _target) /
                          _sinAngle);
}
