/*
 * Animates transforms and setter-driven values over time, keeping each running animation in a slot
 * of one shared table. The functions in Tweens fill a slot and hand back a small handle made of
 * slot index and generation, through which callers chain settings, kill the tween or ask whether
 * it runs. TweenSystem::Advance then walks the live slots, uses up the delay, captures the start
 * value, counts loops and writes the eased value to the target. Targets are held by id and looked
 * up at each use, so a tween whose object has gone is dropped without its callback.
 */
#include "engine/core/tween_system.h"

#include <cmath>
#include <vector>

#include "engine/core/object_table.h"
#include "engine/core/slot_table.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace {

enum class TweenKind { Move, LocalMove, Rotate, LocalRotate, Scale, Jump, Float, Vector };

struct TweenSlot {
    // Set once the start value is fixed, whether captured from the transform or supplied by the
    // caller.
    bool started = false;
    TweenKind kind = TweenKind::Float;
    ObjectId target;
    Vector4 from{0}, to{0};
    Quaternion rotationFrom{1, 0, 0, 0}, rotationTo{1, 0, 0, 0};
    float jumpHeight = 0;
    int jumps = 1;
    float duration = 0;
    // Time inside the current loop, not since the start: Advance takes a full duration off for
    // each completed loop.
    float elapsed = 0;
    float delay = 0;
    Ease ease = Ease::Unset;
    // Total passes to play; a negative count repeats until the tween is killed or its target goes.
    int loops = 1;
    int completedLoops = 0;
    LoopType loopType = LoopType::Restart;
    Tweens::FloatSetter floatSetter = nullptr;
    Tweens::VectorSetter vectorSetter = nullptr;
    uint32_t parameter = 0;
    Action onComplete;
};

SlotTable<TweenSlot> g_slots = [] {
    SlotTable<TweenSlot> slots;
    slots.Reserve(512);
    return slots;
}();

// Reads the start value when the tween first runs, as the object stands then.
void CaptureFrom(TweenSlot& slot) {
    // Set even if the target can't be resolved, so the capture is tried only once. The Transform
    // casts below hold because the functions creating those kinds accept only a Transform.
    slot.started = true;
    Object* object = ObjectTable::Resolve(slot.target);
    if (!object)
        return;
    switch (slot.kind) {
        case TweenKind::Move:
        case TweenKind::Jump:
            slot.from = Vector4(static_cast<Transform*>(object)->Position(), 0);
            break;
        case TweenKind::LocalMove:
            slot.from = Vector4(static_cast<Transform*>(object)->LocalPosition(), 0);
            break;
        case TweenKind::Scale:
            slot.from = Vector4(static_cast<Transform*>(object)->LocalScale(), 0);
            break;
        case TweenKind::Rotate:
            slot.rotationFrom = static_cast<Transform*>(object)->Rotation();
            break;
        case TweenKind::LocalRotate:
            slot.rotationFrom = static_cast<Transform*>(object)->LocalRotation();
            break;
        case TweenKind::Float:
        case TweenKind::Vector:
            break;
    }
}

// A quaternion and its negation describe the same rotation, so a negative dot product, say -0.5,
// flips b to the representation nearer a, giving 0.5.
Quaternion ShortestSlerp(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion target = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(glm::slerp(a, target, t));
}

// Applies the value at eased progress e (the raw progress p shapes the jump arcs).
void Apply(TweenSlot& slot, float p, float e) {
    Object* object = ObjectTable::Resolve(slot.target);
    if (!object)
        return;
    Vector4 value = slot.from + (slot.to - slot.from) * e;
    switch (slot.kind) {
        case TweenKind::Move:
            static_cast<Transform*>(object)->SetPosition(Vector3(value));
            break;
        case TweenKind::LocalMove:
            static_cast<Transform*>(object)->SetLocalPosition(Vector3(value));
            break;
        case TweenKind::Scale:
            static_cast<Transform*>(object)->SetLocalScale(Vector3(value));
            break;
        case TweenKind::Rotate:
            static_cast<Transform*>(object)->SetRotation(
                ShortestSlerp(slot.rotationFrom, slot.rotationTo, e));
            break;
        case TweenKind::LocalRotate:
            static_cast<Transform*>(object)->SetLocalRotation(
                ShortestSlerp(slot.rotationFrom, slot.rotationTo, e));
            break;
        // The ground path follows eased e while the arc follows p. With two jumps, p = 0.25 gives
        // phase 0.5 and 4 * 0.5 * 0.5 = 1, the full height; p = 0.5 gives phase 1, so f = 0 and
        // the object touches the path between jumps.
        case TweenKind::Jump: {
            float phase = p * static_cast<float>(std::max(1, slot.jumps));
            float f = phase - std::floor(phase);
            if (p >= 1.0f)
                f = 0;
            Vector3 position = Vector3(value) + Math::UP * (slot.jumpHeight * 4.0f * f * (1.0f - f));
            static_cast<Transform*>(object)->SetPosition(position);
            break;
        }
        case TweenKind::Float:
            slot.floatSetter(*object, value.x, slot.parameter);
            break;
        case TweenKind::Vector:
            slot.vectorSetter(*object, value, slot.parameter);
            break;
    }
}

void Free(uint32_t index) {
    g_slots.Release(index);
}

// Mirrors odd passes of a yoyo: after one completed loop, t = 0.25 becomes 0.75. Easing is applied
// to the mirrored value, so the way back retraces the same curve.
float LoopProgress(const TweenSlot& slot, float t) {
    bool backward = slot.loopType == LoopType::Yoyo && (slot.completedLoops % 2 == 1);
    return backward ? 1.0f - t : t;
}

// Ends the tween at its final value and runs its callback (which may start other tweens).
void Complete(uint32_t index) {
    TweenSlot& slot = g_slots[index];
    // A tween completed during its delay has no start value yet, and an even yoyo needs one
    // because it ends there.
    if (!slot.started)
        CaptureFrom(slot);
    // A yoyo of 2 loops ends at its start, one of 3 at its target. An endless one has no last
    // pass, so completing it by hand goes to the target.
    bool endsBackward = slot.loopType == LoopType::Yoyo && slot.loops > 0 && slot.loops % 2 == 0;
    float p = endsBackward ? 0.0f : 1.0f;
    Apply(slot, p, p);
    // The callback is taken out and the slot released before the call, because tweens started
    // inside it may reuse this slot.
    Action callback = slot.onComplete;
    Free(index);
    callback.Invoke();
}

uint32_t NewTween(TweenKind kind, Object& target, float duration) {
    uint32_t index = g_slots.Acquire();
    TweenSlot& slot = g_slots[index];
    slot.kind = kind;
    slot.target = target.Id();
    // A negative duration counts as zero, which Advance treats as a pass finished at once.
    slot.duration = std::max(0.0f, duration);
    return index;
}

}  // namespace

struct TweenAccess {
    static Tween Make(uint32_t index) {
        Tween t;
        t._slot = index;
        t._generation = g_slots.Generation(index);
        return t;
    }
    // Returns null when the handle no longer matches its slot, which turns the setters below into
    // no-ops.
    static TweenSlot* Slot(const Tween& t) { return g_slots.Find(t._slot, t._generation); }
};

Tween& Tween::SetEase(Ease ease) {
    if (TweenSlot* slot = TweenAccess::Slot(*this))
        slot->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (TweenSlot* slot = TweenAccess::Slot(*this)) {
        // Zero becomes one pass; left as it is, it would fail the loops > 0 tests and repeat
        // endlessly.
        slot->loops = loops == 0 ? 1 : loops;
        slot->loopType = type;
    }
    return *this;
}

Tween& Tween::OnComplete(Action callback) {
    if (TweenSlot* slot = TweenAccess::Slot(*this))
        slot->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // Advance checks the delay before anything else, so setting one on a running tween pauses it
    // for that long.
    if (TweenSlot* slot = TweenAccess::Slot(*this))
        slot->delay = seconds;
    return *this;
}

void Tween::Kill(bool complete) {
    // A match proves that the raw index still belongs to this handle, so the calls below can't hit
    // another tween. Without complete, the value stays where it is and the callback is not run.
    if (!TweenAccess::Slot(*this))
        return;
    if (complete) {
        Complete(_slot);
    } else {
        Free(_slot);
    }
}

bool Tween::IsActive() const {
    TweenSlot* slot = TweenAccess::Slot(*this);
    // False as soon as the target is gone, even before Advance has released the slot.
    return slot && ObjectTable::Resolve(slot->target);
}

namespace Tweens {

Tween Move(Transform& target, const Vector3& to, float duration) {
    uint32_t i = NewTween(TweenKind::Move, target, duration);
    g_slots[i].to = Vector4(to, 0);
    return TweenAccess::Make(i);
}

Tween LocalMove(Transform& target, const Vector3& to, float duration) {
    uint32_t i = NewTween(TweenKind::LocalMove, target, duration);
    g_slots[i].to = Vector4(to, 0);
    return TweenAccess::Make(i);
}

Tween Rotate(Transform& target, const Quaternion& to, float duration) {
    uint32_t i = NewTween(TweenKind::Rotate, target, duration);
    // Slerp expects unit quaternions, so the input is normalized once here.
    g_slots[i].rotationTo = glm::normalize(to);
    return TweenAccess::Make(i);
}

Tween LocalRotate(Transform& target, const Quaternion& to, float duration) {
    uint32_t i = NewTween(TweenKind::LocalRotate, target, duration);
    g_slots[i].rotationTo = glm::normalize(to);
    return TweenAccess::Make(i);
}

Tween Scale(Transform& target, const Vector3& to, float duration) {
    uint32_t i = NewTween(TweenKind::Scale, target, duration);
    g_slots[i].to = Vector4(to, 0);
    return TweenAccess::Make(i);
}

Tween Jump(Transform& target, const Vector3& end, float height, int jumps, float duration) {
    uint32_t i = NewTween(TweenKind::Jump, target, duration);
    g_slots[i].to = Vector4(end, 0);
    g_slots[i].jumpHeight = height;
    g_slots[i].jumps = std::max(1, jumps);
    return TweenAccess::Make(i);
}

Tween Float(Object& target, float from, float to, float duration, FloatSetter setter, uint32_t parameter) {
    uint32_t i = NewTween(TweenKind::Float, target, duration);
    TweenSlot& slot = g_slots[i];
    slot.from = Vector4(from, 0, 0, 0);
    slot.to = Vector4(to, 0, 0, 0);
    slot.floatSetter = setter;
    slot.parameter = parameter;
    // The caller supplies the start, so there is nothing to capture.
    slot.started = true;
    return TweenAccess::Make(i);
}

Tween Vector(Object& target, const Vector4& from, const Vector4& to, float duration, VectorSetter setter,
             uint32_t parameter) {
    uint32_t i = NewTween(TweenKind::Vector, target, duration);
    TweenSlot& slot = g_slots[i];
    slot.from = from;
    slot.to = to;
    slot.vectorSetter = setter;
    slot.parameter = parameter;
    slot.started = true;
    return TweenAccess::Make(i);
}

}  // namespace Tweens

namespace TweenSystem {

void Advance(float dt) {
    // Fixed up front: tweens that callbacks add beyond this index wait for the next call.
    uint32_t count = g_slots.End();
    for (uint32_t i = 1; i < count; ++i) {
        if (!g_slots.IsLive(i))
            continue;
        TweenSlot& slot = g_slots[i];
        if (!ObjectTable::Resolve(slot.target)) {
            Free(i);  // the target is gone: die quietly
            continue;
        }
        float step = dt;
        if (slot.delay > 0) {
            slot.delay -= step;
            if (slot.delay > 0)
                continue;
            // The part of the frame left after the delay still counts: a delay of 0.1 and a dt of
            // 0.25 leave -0.15, so the tween advances by 0.15.
            step = -slot.delay;
            slot.delay = 0;
        }
        if (!slot.started)
            CaptureFrom(slot);
        slot.elapsed += step;
        bool finished = false;
        // A long frame can cover several loops: with duration 0.5 and elapsed 1.2, an endless
        // tween completes two and keeps 0.2, so t is 0.4.
        while (slot.elapsed >= slot.duration) {
            if (slot.loops > 0 && slot.completedLoops + 1 >= slot.loops) {
                finished = true;
                break;
            }
            ++slot.completedLoops;
            // Subtracting a zero duration would never end this loop, so an endless tween of no
            // length completes one pass per call.
            if (slot.duration <= 0)
                break;
            slot.elapsed -= slot.duration;
        }
        if (finished) {
            Complete(i);
            continue;
        }
        float t = slot.duration > 0 ? slot.elapsed / slot.duration : 1.0f;
        float p = LoopProgress(slot, t);
        Apply(slot, p, Evaluate(slot.ease, p));
    }
}

void Reset() {
    // Releases slots without applying end values or running callbacks.
    for (uint32_t i = 1; i < g_slots.End(); ++i) {
        if (g_slots.IsLive(i))
            Free(i);
    }
}

size_t ActiveCount() {
    // Includes tweens still waiting out their delay.
    return g_slots.LiveCount();
}

}  // namespace TweenSystem
