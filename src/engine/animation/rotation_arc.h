#pragma once
/// The turn from one rotation key to the next, with its angle worked out once when the clip
/// loads: sampling between the two keys then gives Math::Slerp's very result, bit for bit,
/// without the arc cosine and one of the sines it computes on every call.

#include "platform/math.h"

class RotationArc {
public:
    RotationArc(const Quaternion& from, const Quaternion& to);

    /// Math::Slerp(from, to, t).
    Quaternion At(float t) const;

private:
    Quaternion _from;
    Quaternion _to;
    Quaternion _target;  // `to`, or its negation when that is the shorter way round
    float _angle = 0;
    float _sinAngle = 0;
    bool _linear = false;  // keys too close for the sine formula: Math::Slerp mixes them
};
