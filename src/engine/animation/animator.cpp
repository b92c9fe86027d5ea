/*
 * Connects an animated object to the playback of its controller. Parameter calls look up a name
 * and type and store a number in the playback; Advance, called by the animation module while the
 * animator is enabled, lets the playback test transitions, fire events and write the pose. The
 * playback is built on first use and replaced when the controller changes, which an event may do
 * in the middle of an advance.
 */
#include <algorithm>

#include "engine/animation/animation_module.h"
#include "engine/animation/animator_playback.h"
#include "engine/animation/controller_definition.h"
#include "platform/animation.h"
#include "platform/log.h"

LK_REGISTER_COMPONENT(Animator, "Animator")

void Animator::Reflect(Reflector<Animator>& r) {
    r.Field("_controller", &Animator::_controller);
    r.Field("_speed", &Animator::_speed);
}

namespace {
const std::vector<AnimatorClipInfo> NO_CLIPS;
}

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    _controller = std::move(controller);
    Rebuild();
}

void Animator::Rebuild() {
    // The playback advancing right now stays alive until its advance returns.
    if (_advancing && !_retired)
        _retired = std::move(_playback);
    // Only the first replacement within an advance goes to _retired, as that playback is the one
    // still running; later ones have not started advancing and can be destroyed here.
    _playback.reset();
    if (_controller)
        _playback = std::make_unique<AnimatorPlayback>(_controller, *this);
}

AnimatorPlayback* Animator::Playback() const {
    // Built lazily so that parameters can be set before the first enable.
    if (!_playback && _controller)
        const_cast<Animator*>(this)->Rebuild();
    return _playback.get();
}

void Animator::Awake() {}

void Animator::OnEnable() {
    if (AnimationModule* module = AnimationModule::Active())
        module->Add(*this);
    AnimatorPlayback* playback = Playback();
    // The first enable does not restart, which would reset parameters set before it. Later enables
    // begin again from the default state and default parameter values.
    if (playback && _wasDisabled)
        playback->Restart();
    _wasDisabled = false;
}

void Animator::OnDisable() {
    if (AnimationModule* module = AnimationModule::Active())
        module->Remove(*this);
    _wasDisabled = true;
}

void Animator::Advance(float dt) {
    AnimatorPlayback* playback = Playback();
    if (!playback)
        return;
    _advancing = true;
    // A speed of 2 turns a step of 0.02 into 0.04, and a negative speed plays backward without
    // events. At speed 0 time stands still, but transitions can still start.
    playback->Advance(dt * _speed);
    _advancing = false;
    // Events may have replaced the playback during the call above, so the old one is freed only
    // now that its code has returned.
    _retired.reset();
}

void Animator::ReportUnknown(std::string_view name, const char* kind) const {
    // Each name is reported once per animator, whatever the kind: a name already reported as a
    // float is not reported again as a bool.
    if (std::find(_unknownNames.begin(), _unknownNames.end(), name) != _unknownNames.end())
        return;
    _unknownNames.emplace_back(name);
    std::string controller = _controller ? _controller->Name() : std::string("(none)");
    Log::Warn("animator on '" + GetGameObject().Name() + "': controller '" + controller + "' has no " + kind +
              " parameter '" + std::string(name) + "'");
}

namespace {
// Gives -1 for a missing playback, an unknown name or a parameter of another type, so an index of
// 0 or more also tells the callers that the playback is not null.
int Lookup(const AnimatorPlayback* playback, std::string_view name, ParameterType type) {
    return playback ? playback->FindParameter(name, type) : -1;
}
}  // namespace

void Animator::SetFloat(std::string_view name, float value) {
    AnimatorPlayback* playback = Playback();
    int index = Lookup(playback, name, ParameterType::Float);
    if (index < 0)
        return ReportUnknown(name, "float");
    playback->SetValue(index, value);
}

float Animator::GetFloat(std::string_view name) const {
    AnimatorPlayback* playback = Playback();
    int index = Lookup(playback, name, ParameterType::Float);
    if (index < 0) {
        ReportUnknown(name, "float");
        return 0;
    }
    return playback->Value(index);
}

void Animator::SetBool(std::string_view name, bool value) {
    AnimatorPlayback* playback = Playback();
    int index = Lookup(playback, name, ParameterType::Bool);
    if (index < 0)
        return ReportUnknown(name, "bool");
    // All parameter types share one array of floats; a bool is held as 1 or 0 and read back as
    // "not 0".
    playback->SetValue(index, value ? 1.0f : 0.0f);
}

bool Animator::GetBool(std::string_view name) const {
    AnimatorPlayback* playback = Playback();
    int index = Lookup(playback, name, ParameterType::Bool);
    if (index < 0) {
        ReportUnknown(name, "bool");
        return false;
    }
    return playback->Value(index) != 0;
}

void Animator::SetTrigger(std::string_view name) {
    AnimatorPlayback* playback = Playback();
    int index = Lookup(playback, name, ParameterType::Trigger);
    if (index < 0)
        return ReportUnknown(name, "trigger");
    // The trigger stays set until a transition that has it among its conditions starts, or until
    // it is reset or the playback restarts.
    playback->SetValue(index, 1);
}

void Animator::ResetTrigger(std::string_view name) {
    AnimatorPlayback* playback = Playback();
    int index = Lookup(playback, name, ParameterType::Trigger);
    if (index < 0)
        return ReportUnknown(name, "trigger");
    playback->SetValue(index, 0);
}

bool Animator::IsTriggerSet(std::string_view name) const {
    AnimatorPlayback* playback = Playback();
    int index = Lookup(playback, name, ParameterType::Trigger);
    if (index < 0) {
        ReportUnknown(name, "trigger");
        return false;
    }
    // Reading the trigger does not use it up.
    return playback->Value(index) != 0;
}

const std::vector<AnimatorClipInfo>& Animator::CurrentClips() const {
    AnimatorPlayback* playback = Playback();
    // The reference points into the playback: its contents change as states advance, and a change
    // of controller ends its life, so callers that keep the list must copy it.
    return playback ? playback->Clips() : NO_CLIPS;
}

std::string_view Animator::CurrentStateName() const {
    AnimatorPlayback* playback = Playback();
    return playback ? playback->CurrentStateName() : std::string_view{};
}

bool Animator::IsInTransition() const {
    AnimatorPlayback* playback = Playback();
    return playback && playback->InTransition();
}

float Animator::NormalizedTime() const {
    AnimatorPlayback* playback = Playback();
    return playback ? playback->NormalizedTime() : 0;
}
