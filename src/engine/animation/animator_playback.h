#pragma once
/// The running state of one animator: parameter values, the state machine on layer 0 (current
/// state, cross-fade target), the bones it drives and the pose written to them each advance.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/controller_definition.h"
#include "platform/animation.h"

class AnimatorPlayback {
public:
    /// Binds the controller's bone paths below `owner`'s object and starts in the default state.
    AnimatorPlayback(std::shared_ptr<const AnimatorController> controller, Animator& owner);

    /// Default state, time 0, every parameter at its default.
    void Restart();

    int FindParameter(std::string_view name, ParameterType type) const;
    float Value(int parameter) const { return _values[parameter]; }
    void SetValue(int parameter, float value);

    /// Starts a due transition, moves the states on by `dt` (already scaled by the speed), fires
    /// the events passed and writes the pose. Stops early when an event disables the animator or
    /// replaces its controller.
    void Advance(float dt);

    const std::vector<AnimatorClipInfo>& Clips() const { return _clips; }
    std::string_view CurrentStateName() const;
    bool InTransition() const { return _next.state >= 0; }
    float NormalizedTime() const { return _current.time; }

private:
    struct StatePlay {
        int state = -1;
        float time = 0;     // in loops of the state, unwrapped
        bool fresh = true;  // nothing played yet: events at time 0 are still due
    };

    /// The clips of a state with their shares of its pose; a 1-D blend mixes at most two.
    struct StateMix {
        int clip[2] = {-1, -1};
        float weight[2] = {0, 0};
    };

    bool TryStartTransition();
    bool ConditionsHold(const TransitionDefinition& transition) const;
    bool ExitTimeReached(const TransitionDefinition& transition) const;
    void StartTransition(const TransitionDefinition& transition);
    StateMix Mix(int state) const;
    float StateDuration(const StateMix& mix) const;
    /// False when an event stopped this playback.
    bool AdvanceState(StatePlay& play, float dt);
    bool FireEvents(int clip, float from, float to);
    bool Invoke(const std::string& function);
    bool StillPlaying(uint32_t restarts) const;
    struct BoneBinding;
    static void Blend(BoneBinding& bone, const Quaternion& rotation, float weight);
    void AccumulateState(const StatePlay& play, float weight);
    void SampleClip(int clip, float time, float weight);
    void WritePose();
    void RefreshClips();
    /// The value of the parameter that blends `state`'s clips; 0 for no state or a single clip.
    float BlendValue(int state) const;

    std::shared_ptr<const AnimatorController> _controller;
    const ControllerDefinition& _def;
    Animator& _owner;
    std::vector<float> _values;
    StatePlay _current;
    StatePlay _next;  // state < 0: no cross-fade
    float _fadeElapsed = 0;
    float _fadeDuration = 0;
    // The last look at the transitions found none whose conditions held, and neither a parameter
    // nor the state has changed since: none can start (exit times only matter once they hold).
    bool _transitionsIdle = false;

    struct BoneBinding {
        Ref<Transform> transform;
        Quaternion restRotation{1, 0, 0, 0};
        Vector3 restPosition{0, 0, 0};
        bool animatesRotation = false;
        bool animatesPosition = false;
        // The pose being built: the blend so far and the weight it carries.
        Quaternion rotationSum{1, 0, 0, 0};
        float rotationWeight = 0;
        Vector3 positionSum{0, 0, 0};
        float positionWeight = 0;
        // The rotation last handed to the bone and the one it stored (normalised): while the bone
        // still holds that and the pose asks for the same again, the write would change nothing.
        Quaternion askedRotation{1, 0, 0, 0};
        Quaternion heldRotation{1, 0, 0, 0};
        bool rotationWritten = false;
    };
    std::vector<BoneBinding> _bones;
    // A curve of a clip with what sampling it needs at hand, and where its last samples fell: the
    // index of the key after them. Points into _bones (sized once) and the controller's clips.
    struct Channel {
        BoneBinding* bone = nullptr;
        const Keyframe<Quaternion>* rotation = nullptr;
        const RotationArc* arcs = nullptr;  // one per pair of rotation keys, else none
        const Keyframe<Vector3>* position = nullptr;
        uint32_t rotationKeys = 0;
        uint32_t positionKeys = 0;
        uint16_t rotationHint = 0;
        uint16_t positionHint = 0;
    };
    std::vector<Channel> _channels;        // the curves of every clip, clip after clip
    std::vector<size_t> _firstChannel;     // clip -> its first channel; one more entry at the end
    std::vector<AnimatorClipInfo> _clips;  // at most four: two states of two clips
    // What _clips was made from (compared bit for bit; no padding between the members).
    struct ClipsSource {
        int current = -1;
        int next = -1;
        float fade = 0;
        float blend[2] = {0, 0};
    };
    static_assert(sizeof(ClipsSource) == 2 * sizeof(int) + 3 * sizeof(float));
    ClipsSource _clipsSource;
    bool _clipsKnown = false;
    std::vector<const ClipEvent*> _unanswered;  // events already reported as having no receiver
    uint32_t _restarts = 0;
};
