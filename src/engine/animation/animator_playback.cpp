#include "engine/animation/animator_playback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"

namespace {

// A state that has not played yet starts just before 0, so that events at time 0 fire once.
constexpr float FRESH_START = -1e-6f;
// A frame longer than this many loops of a clip fires each event at most this often.
constexpr int MAX_LOOPS_PER_ADVANCE = 8;

/// Time within one pass of a clip: wrapped for a loop, held at the ends otherwise.
float LocalTime(const ClipDefinition& clip, float time) {
    if (clip.loop) {
        float wrapped = std::fmod(time, clip.duration);
        return wrapped < 0 ? wrapped + clip.duration : wrapped;
    }
    return Math::Clamp(time, 0.0f, clip.duration);
}

/// The index of the first key after `time` (`count` past the last), as std::upper_bound finds
/// it. Key times strictly ascend (the loader checks), so that index is the one `hint` holds
/// exactly when the key before it is at or before `time` and the key at it after: a clip played
/// on from the last frame mostly stays within the same two keys or moves to the next pair.
template <class T>
uint32_t SegmentEnd(const Keyframe<T>* keys, uint32_t count, float time, uint16_t& hint) {
    for (uint32_t end = hint; end <= count && end <= uint32_t{hint} + 1; ++end) {
        if ((end == count || time < keys[end].time) && (end == 0 || !(time < keys[end - 1].time))) {
            hint = static_cast<uint16_t>(end);
            return end;
        }
    }
    const Keyframe<T>* after = std::upper_bound(keys, keys + count, time,
                                                [](float t, const Keyframe<T>& key) { return t < key.time; });
    auto end = static_cast<uint32_t>(after - keys);
    hint = static_cast<uint16_t>(end);
    return end;
}

/// The value of a curve at `time`: held before the first key and after the last, else
/// `mix(i, t)` between key i and key i + 1, t being the share of the way from one to the other.
template <class T, class Mix>
T Sample(const Keyframe<T>* keys, uint32_t count, float time, uint16_t& hint, Mix mix) {
    if (count == 1)
        return keys[0].value;
    uint32_t end = SegmentEnd(keys, count, time, hint);
    if (end == 0)
        return keys[0].value;
    if (end == count)
        return keys[count - 1].value;
    const Keyframe<T>& a = keys[end - 1];
    const Keyframe<T>& b = keys[end];
    return mix(end - 1, (time - a.time) / (b.time - a.time));
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

void AnimatorPlayback::Blend(BoneBinding& bone, const Quaternion& rotation, float weight) {
    // Blending one rotation at a time along the arc keeps a two-clip mix an exact slerp.
    float total = bone.rotationWeight + weight;
    if (total <= 0)
        return;
    bone.rotationSum =
        bone.rotationWeight <= 0 ? rotation : Math::Slerp(bone.rotationSum, rotation, weight / total);
    bone.rotationWeight = total;
}

AnimatorPlayback::AnimatorPlayback(std::shared_ptr<const AnimatorController> controller, Animator& owner)
    : _controller(std::move(controller)), _def(_controller->Definition()), _owner(owner) {
    _values.resize(_def.parameters.size());
    _clips.reserve(4);
    _unanswered.reserve(4);
    Transform& root = owner.GetTransform();
    _bones.resize(_def.bones.size());
    for (size_t i = 0; i < _def.bones.size(); ++i) {
        const std::string& path = _def.bones[i];
        Transform* bone = path.empty() ? &root : root.Find(path);
        if (!bone) {
            Log::Warn("animator on '" + owner.GetGameObject().Name() + "': controller '" + _def.name +
                      "' animates bone '" + path + "', which is not below the object; its keys are skipped");
            continue;
        }
        BoneBinding& binding = _bones[i];
        binding.transform = bone;
        binding.restRotation = bone->LocalRotation();
        binding.restPosition = bone->LocalPosition();
    }
    _firstChannel.reserve(_def.clips.size() + 1);
    for (size_t c = 0; c < _def.clips.size(); ++c) {
        const ClipDefinition& clip = _def.clips[c];
        _firstChannel.push_back(_channels.size());
        for (size_t k = 0; k < clip.curves.size(); ++k) {
            const BoneCurve& curve = clip.curves[k];
            BoneBinding& binding = _bones[_def.curveBones[c][k]];
            binding.animatesRotation |= !curve.rotation.empty();
            binding.animatesPosition |= !curve.position.empty();
            Channel channel;
            channel.bone = &binding;
            channel.rotation = curve.rotation.data();
            channel.rotationKeys = static_cast<uint32_t>(curve.rotation.size());
            if (curve.rotationArcs.size() + 1 == curve.rotation.size())
                channel.arcs = curve.rotationArcs.data();
            channel.position = curve.position.data();
            channel.positionKeys = static_cast<uint32_t>(curve.position.size());
            _channels.push_back(channel);
        }
    }
    _firstChannel.push_back(_channels.size());
    Restart();
}

void AnimatorPlayback::Restart() {
    ++_restarts;
    for (size_t i = 0; i < _values.size(); ++i)
        _values[i] = _def.parameters[i].defaultValue;
    _current = StatePlay{};
    _current.state = _def.states.empty() ? -1 : _def.defaultState;
    _next = StatePlay{};
    _fadeElapsed = 0;
    _fadeDuration = 0;
    _transitionsIdle = false;
    RefreshClips();
}

void AnimatorPlayback::SetValue(int parameter, float value) {
    if (SameBits(_values[parameter], value))
        return;
    _values[parameter] = value;
    _transitionsIdle = false;
}

int AnimatorPlayback::FindParameter(std::string_view name, ParameterType type) const {
    int index = _def.FindParameter(name);
    if (index < 0 || _def.parameters[index].type != type)
        return -1;
    return index;
}

std::string_view AnimatorPlayback::CurrentStateName() const {
    if (_current.state < 0)
        return {};
    return _def.states[_current.state].name;
}

void AnimatorPlayback::Advance(float dt) {
    if (_current.state < 0)
        return;
    uint32_t restarts = _restarts;
    TryStartTransition();
    if (!AdvanceState(_current, dt) || !StillPlaying(restarts))
        return;
    if (_next.state >= 0) {
        if (!AdvanceState(_next, dt) || !StillPlaying(restarts))
            return;
        _fadeElapsed += std::fabs(dt);
        if (_fadeElapsed >= _fadeDuration) {
            _current = _next;
            _next = StatePlay{};
            _transitionsIdle = false;
        }
    }
    WritePose();
    RefreshClips();
}

bool AnimatorPlayback::TryStartTransition() {
    if (_next.state >= 0)
        return false;  // a cross-fade runs to its end
    if (_transitionsIdle)
        return false;
    bool anyHolds = false;
    // Starts the transition when its conditions hold and its exit time has come.
    auto started = [&](const TransitionDefinition& transition) {
        if (!ConditionsHold(transition))
            return false;
        anyHolds = true;
        if (!ExitTimeReached(transition))
            return false;
        StartTransition(transition);
        return true;
    };
    // Transitions from any state take precedence over those of the current state.
    for (int index : _def.anyStateTransitions) {
        const TransitionDefinition& transition = _def.transitions[index];
        if (transition.to == _current.state && !transition.canTransitionToSelf)
            continue;
        if (started(transition))
            return true;
    }
    for (int index : _def.stateTransitions[_current.state]) {
        if (started(_def.transitions[index]))
            return true;
    }
    _transitionsIdle = !anyHolds;
    return false;
}

bool AnimatorPlayback::ConditionsHold(const TransitionDefinition& transition) const {
    for (const ConditionDefinition& condition : transition.conditions) {
        float value = _values[condition.parameter];
        bool holds = false;
        switch (condition.mode) {
            case ConditionMode::If:
                holds = value != 0;
                break;
            case ConditionMode::IfNot:
                holds = value == 0;
                break;
            case ConditionMode::Greater:
                holds = value > condition.threshold;
                break;
            case ConditionMode::Less:
                holds = value < condition.threshold;
                break;
            case ConditionMode::Equals:
                holds = value == condition.threshold;
                break;
            case ConditionMode::NotEqual:
                holds = value != condition.threshold;
                break;
        }
        if (!holds)
            return false;
    }
    return true;
}

bool AnimatorPlayback::ExitTimeReached(const TransitionDefinition& transition) const {
    if (!transition.hasExitTime)
        return true;
    float time = _current.time;
    if (time >= transition.exitTime) {
        // Below one loop the exit time recurs in every loop of a looping state.
        if (transition.exitTime >= 1)
            return true;
        float fraction = time - std::floor(time);
        return time < 1 || fraction >= transition.exitTime;
    }
    return false;
}

void AnimatorPlayback::StartTransition(const TransitionDefinition& transition) {
    for (const ConditionDefinition& condition : transition.conditions) {
        if (_def.parameters[condition.parameter].type == ParameterType::Trigger)
            _values[condition.parameter] = 0;
    }
    _transitionsIdle = false;
    StatePlay target;
    target.state = transition.to;
    if (transition.duration <= 0) {
        _current = target;
        _next = StatePlay{};
        return;
    }
    _next = target;
    _fadeElapsed = 0;
    _fadeDuration = transition.duration;
}

AnimatorPlayback::StateMix AnimatorPlayback::Mix(int state) const {
    const StateDefinition& definition = _def.states[state];
    StateMix mix;
    if (definition.blend.empty()) {
        mix.clip[0] = definition.clip;
        mix.weight[0] = 1;
        return mix;
    }
    const auto& children = definition.blend;
    float value = _values[definition.blendParameter];
    if (children.size() == 1 || value <= children.front().threshold) {
        mix.clip[0] = children.front().clip;
        mix.weight[0] = 1;
        return mix;
    }
    if (value >= children.back().threshold) {
        mix.clip[0] = children.back().clip;
        mix.weight[0] = 1;
        return mix;
    }
    size_t upper = 1;
    while (children[upper].threshold < value)
        ++upper;
    const BlendChild& a = children[upper - 1];
    const BlendChild& b = children[upper];
    float share = (value - a.threshold) / (b.threshold - a.threshold);
    mix.clip[0] = a.clip;
    mix.weight[0] = 1 - share;
    mix.clip[1] = b.clip;
    mix.weight[1] = share;
    return mix;
}

float AnimatorPlayback::StateDuration(const StateMix& mix) const {
    float duration = 0;
    for (int i = 0; i < 2; ++i) {
        if (mix.clip[i] >= 0)
            duration += mix.weight[i] * _def.clips[mix.clip[i]].duration;
    }
    return duration > 0 ? duration : 1;
}

bool AnimatorPlayback::AdvanceState(StatePlay& play, float dt) {
    StateMix mix = Mix(play.state);
    float delta = dt * _def.states[play.state].speed / StateDuration(mix);
    if (delta == 0)
        return true;  // frozen: time and events stand still
    float from = play.fresh ? FRESH_START : play.time;
    play.time += delta;
    play.fresh = false;
    if (delta < 0)
        return true;  // played backward: events are for forward play
    for (int i = 0; i < 2; ++i) {
        if (mix.clip[i] < 0 || mix.weight[i] <= 0)
            continue;
        float duration = _def.clips[mix.clip[i]].duration;
        if (!FireEvents(mix.clip[i], from * duration, play.time * duration))
            return false;
    }
    return true;
}

bool AnimatorPlayback::FireEvents(int clipIndex, float from, float to) {
    const ClipDefinition& clip = _def.clips[clipIndex];
    if (clip.events.empty())
        return true;
    uint32_t restarts = _restarts;
    int firstLoop = 0;
    int lastLoop = 0;
    if (clip.loop) {
        firstLoop = static_cast<int>(std::floor(from / clip.duration));
        lastLoop = static_cast<int>(std::floor(to / clip.duration));
        firstLoop = std::max(firstLoop, lastLoop - MAX_LOOPS_PER_ADVANCE);
    }
    for (int loop = firstLoop; loop <= lastLoop; ++loop) {
        for (const ClipEvent& event : clip.events) {
            float at = static_cast<float>(loop) * clip.duration + event.time;
            if (at <= from || at > to)
                continue;
            bool answered = Invoke(event.function);
            if (!StillPlaying(restarts))
                return false;
            if (!answered && std::find(_unanswered.begin(), _unanswered.end(), &event) == _unanswered.end()) {
                _unanswered.push_back(&event);
                Log::Warn("animator on '" + _owner.GetGameObject().Name() + "': event '" + event.function +
                          "' of clip '" + clip.name + "' found no component with that entry point");
            }
        }
    }
    return true;
}

bool AnimatorPlayback::Invoke(const std::string& function) {
    // Calls the entry point on every component of the object that registers it, without the
    // temporary list a general call by name would build: events fire every frame somewhere.
    // Components added by an entry point wait for the next event; removals happen at frame end.
    GameObject& object = _owner.GetGameObject();
    const auto& components = object.Components();
    size_t count = components.size();
    bool answered = false;
    for (size_t i = 0; i < count && i < components.size(); ++i) {
        Component* component = components[i].get();
        if (const MethodInfo* method = component->GetType().FindMethod(function)) {
            answered = true;
            method->invoke(component);
        }
    }
    return answered;
}

bool AnimatorPlayback::StillPlaying(uint32_t restarts) const {
    return restarts == _restarts && _owner.IsActiveAndEnabled() && _owner._playback.get() == this;
}

void AnimatorPlayback::WritePose() {
    for (BoneBinding& bone : _bones) {
        bone.rotationSum = bone.restRotation;
        bone.rotationWeight = 0;
        bone.positionSum = Vector3{0, 0, 0};
        bone.positionWeight = 0;
    }
    float fade = _next.state >= 0 ? Math::Clamp01(_fadeElapsed / _fadeDuration) : 0;
    AccumulateState(_current, 1 - fade);
    if (_next.state >= 0)
        AccumulateState(_next, fade);
    for (BoneBinding& bone : _bones) {
        Transform* transform = bone.transform.Get();
        if (!transform)
            continue;
        // Bones that the playing clips leave out return to their rest pose.
        if (bone.animatesRotation) {
            float rest = 1 - bone.rotationWeight;
            if (rest > 0)
                Blend(bone, bone.restRotation, rest);
            // A bone already holding its pose is left alone (held or single-key curves, the end of
            // a clip): a write would bump its version, and physics would push its body again.
            bool same = bone.rotationWritten && SameBits(bone.rotationSum, bone.askedRotation) &&
                        SameBits(transform->LocalRotation(), bone.heldRotation);
            if (!same) {
                transform->SetLocalRotation(bone.rotationSum);
                bone.askedRotation = bone.rotationSum;
                bone.heldRotation = transform->LocalRotation();
                bone.rotationWritten = true;
            }
        }
        if (bone.animatesPosition) {
            float rest = 1 - bone.positionWeight;
            if (rest > 0)
                bone.positionSum += rest * bone.restPosition;
            if (!SameBits(transform->LocalPosition(), bone.positionSum))
                transform->SetLocalPosition(bone.positionSum);
        }
    }
}

void AnimatorPlayback::AccumulateState(const StatePlay& play, float weight) {
    if (weight <= 0)
        return;
    StateMix mix = Mix(play.state);
    for (int i = 0; i < 2; ++i) {
        if (mix.clip[i] < 0 || mix.weight[i] <= 0)
            continue;
        float duration = _def.clips[mix.clip[i]].duration;
        SampleClip(mix.clip[i], std::max(play.time, 0.0f) * duration, weight * mix.weight[i]);
    }
}

void AnimatorPlayback::SampleClip(int clipIndex, float time, float weight) {
    float local = LocalTime(_def.clips[clipIndex], time);
    Channel* end = _channels.data() + _firstChannel[clipIndex + 1];
    for (Channel* channel = _channels.data() + _firstChannel[clipIndex]; channel != end; ++channel) {
        BoneBinding& bone = *channel->bone;
        if (channel->rotationKeys > 0) {
            const Keyframe<Quaternion>* keys = channel->rotation;
            const RotationArc* arcs = channel->arcs;
            Quaternion rotation = Sample(
                keys, channel->rotationKeys, local, channel->rotationHint, [keys, arcs](uint32_t i, float t) {
                    return arcs ? arcs[i].At(t) : Math::Slerp(keys[i].value, keys[i + 1].value, t);
                });
            Blend(bone, rotation, weight);
        }
        if (channel->positionKeys > 0) {
            const Keyframe<Vector3>* keys = channel->position;
            Vector3 position = Sample(
                keys, channel->positionKeys, local, channel->positionHint,
                [keys](uint32_t i, float t) { return Math::Lerp(keys[i].value, keys[i + 1].value, t); });
            bone.positionSum += weight * position;
            bone.positionWeight += weight;
        }
    }
}

float AnimatorPlayback::BlendValue(int state) const {
    if (state < 0 || _def.states[state].blend.empty())
        return 0;
    return _values[_def.states[state].blendParameter];
}

void AnimatorPlayback::RefreshClips() {
    float fade = _next.state >= 0 ? Math::Clamp01(_fadeElapsed / _fadeDuration) : 0;
    // The list is made from the two states, the fade and each state's blend value alone; with the
    // same bits of all of them it would come out as it is.
    ClipsSource source;
    source.current = _current.state;
    source.next = _next.state;
    source.fade = fade;
    source.blend[0] = BlendValue(_current.state);
    source.blend[1] = BlendValue(_next.state);
    if (_clipsKnown && SameBits(source, _clipsSource))
        return;
    _clipsSource = source;
    _clipsKnown = true;
    _clips.clear();
    const StatePlay* plays[2] = {&_current, &_next};
    float weights[2] = {1 - fade, fade};
    for (int p = 0; p < 2; ++p) {
        if (plays[p]->state < 0)
            continue;
        StateMix mix = Mix(plays[p]->state);
        for (int i = 0; i < 2; ++i) {
            if (mix.clip[i] < 0 || mix.weight[i] <= 0)
                continue;
            // A state fading in is listed from the start of the fade, even at weight 0.
            float weight = std::max(weights[p] * mix.weight[i], 0.0f);
            _clips.push_back({_def.clips[mix.clip[i]].name, weight});
        }
    }
}
