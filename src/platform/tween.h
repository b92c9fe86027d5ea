#pragma once
/// Value animations (tweens): a value moves toward an end value over a duration with an easing
/// curve, optional loops (yoyo runs every second loop backward) and a completion callback. They
/// advance after the frame's Update, in game time. A tween whose target object is gone dies quietly.
///
///     _fade = Tweens::Scale(text, start * 1.2f, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
///     _fade.Kill();

#include <cstdint>

#include "platform/action.h"
#include "platform/math.h"
#include "platform/ref.h"

class Transform;

/// Easing curves; the numbers are the values stored in scene files.
enum class Ease : int {
    Unset = 0,  // the default easing, OutQuad
    Linear = 1,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

enum class LoopType : int { Restart = 0, Yoyo = 1 };

/// The easing curve applied to t in 0..1.
float Evaluate(Ease ease, float t);

/// Handle of one value animation. A default handle is "none"; a killed or finished one stays set
/// (so callers can tell "never started" from "over") but is no longer active.
class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    /// `loops` plays in all, -1 for endless.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& OnComplete(Action callback);
    Tween& SetDelay(float seconds);

    /// Stops the animation where it is; with `complete`, jumps to the end and runs the callback.
    void Kill(bool complete = false);
    /// Still running (not finished, not killed, target present).
    bool IsActive() const;
    bool IsPlaying() const { return IsActive(); }
    /// Set at all ("not none"), whether or not still running.
    explicit operator bool() const { return _slot != 0; }
    void Clear() { *this = Tween(); }

private:
    friend struct TweenAccess;
    uint32_t _slot = 0;
    uint32_t _generation = 0;
};

namespace Tweens {
using FloatSetter = void (*)(Object& target, float value, uint32_t parameter);
using VectorSetter = void (*)(Object& target, const Vector4& value, uint32_t parameter);

Tween Move(Transform& target, const Vector3& to, float duration);
Tween LocalMove(Transform& target, const Vector3& to, float duration);
/// World rotation along the shortest path.
Tween Rotate(Transform& target, const Quaternion& to, float duration);
Tween LocalRotate(Transform& target, const Quaternion& to, float duration);
Tween Scale(Transform& target, const Vector3& to, float duration);
/// World position to `end` along `jumps` arcs of `height` above the straight line.
Tween Jump(Transform& target, const Vector3& end, float height, int jumps, float duration);

/// Any float of any object: the setter is called with the eased value and `parameter`.
Tween Float(Object& target, float from, float to, float duration, FloatSetter setter, uint32_t parameter = 0);
/// Any vector of up to four components (colours, UI positions).
Tween Vector(Object& target, const Vector4& from, const Vector4& to, float duration, VectorSetter setter,
             uint32_t parameter = 0);
}  // namespace Tweens
