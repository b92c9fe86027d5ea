#pragma once
/// The parsed content of an animation controller file: parameters, clips of bone keyframes with
/// events, states and transitions. Immutable once loaded; every animator using it shares one copy.

#include <string>
#include <vector>

#include "engine/animation/rotation_arc.h"
#include "platform/math.h"

enum class ParameterType { Float, Bool, Trigger };

struct ParameterDefinition {
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

template <class T>
struct Keyframe {
    float time = 0;
    T value{};
};

/// Keyframes of one bone, found by a "/"-separated path below the animator's object ("" is the
/// object itself). Either channel may be empty.
struct BoneCurve {
    std::string bone;
    std::vector<Keyframe<Quaternion>> rotation;
    std::vector<Keyframe<Vector3>> position;
    /// rotationArcs[i] turns from rotation key i to key i + 1 (made by the loader).
    std::vector<RotationArc> rotationArcs;
};

struct ClipEvent {
    float time = 0;
    std::string function;
};

struct ClipDefinition {
    std::string name;
    float duration = 1;
    bool loop = false;
    std::vector<BoneCurve> curves;
    std::vector<ClipEvent> events;  // sorted by time
};

struct BlendChild {
    int clip = -1;
    float threshold = 0;
};

/// Either one clip, or a 1-D blend of clips by a float parameter (children sorted by threshold).
struct StateDefinition {
    std::string name;
    float speed = 1;
    int clip = -1;
    int blendParameter = -1;
    std::vector<BlendChild> blend;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct ConditionDefinition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct TransitionDefinition {
    int from = -1;  // -1: from any state
    int to = -1;
    std::vector<ConditionDefinition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;                // in loops of the source state: 0.9 is 90 % through
    float duration = 0;                // cross-fade, seconds
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct ControllerDefinition {
    std::string name;
    std::vector<ParameterDefinition> parameters;
    std::vector<ClipDefinition> clips;
    std::vector<StateDefinition> states;
    std::vector<TransitionDefinition> transitions;
    /// Indexes into `transitions` in file order: those from any state, and those of each state
    /// (made by the loader), so that a frame looks only at the ones that can start.
    std::vector<int> anyStateTransitions;
    std::vector<std::vector<int>> stateTransitions;
    int defaultState = 0;
    /// Every distinct bone path that some clip animates; bindings are made per path.
    std::vector<std::string> bones;
    /// For each clip, for each of its curves: the index into `bones`.
    std::vector<std::vector<int>> curveBones;

    int FindParameter(std::string_view parameterName) const;
    int FindState(std::string_view stateName) const;
    int FindClip(std::string_view clipName) const;
};
