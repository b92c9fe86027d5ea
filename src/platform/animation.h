#pragma once
/// Skeletal animation of rigid-segment characters: animation controller assets and the Animator
/// component that plays them on the bones (child objects) of its scene object.
///
///     animator->SetFloat("Move", 1);          // blend toward the run clip
///     animator->SetTrigger("LegHit");         // start the kick; consumed by its transition
///     animator->SetSpeed(0);                  // freeze every clip, events included
///     animator->CurrentClipCount();           // 1, or 2 during a cross-fade
///
/// Controller files live in assets/animation/<Name>.json and are named "controller:<Name>" in
/// scenes and templates. Clip events call a component entry point (a reflected method) by name on
/// every component of the animator's object; an event whose name no component type registers is
/// an error when the controller is loaded.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

struct ControllerDefinition;
class AnimatorPlayback;

/// A loaded animation controller: parameters with defaults, states, transitions and clips.
class AnimatorController {
public:
    static constexpr const char* ASSET_KIND = "controller";

    explicit AnimatorController(std::shared_ptr<const ControllerDefinition> definition);
    ~AnimatorController();

    const std::string& Name() const;
    bool HasParameter(std::string_view name) const;
    bool HasState(std::string_view name) const;
    const ControllerDefinition& Definition() const { return *_definition; }

private:
    std::shared_ptr<const ControllerDefinition> _definition;
};

/// One clip playing on layer 0 and its share of the pose.
struct AnimatorClipInfo {
    std::string_view clip;
    float weight = 0;
};

/// Plays an animation controller on this object's bones after every frame's updates. Disabled, it
/// holds the pose it has and nothing advances; enabled again, it restarts from the default state
/// with the parameters at their defaults.
class Animator final : public Component {
    LK_COMPONENT(Animator)
public:
    Animator();
    ~Animator() override;

    const std::shared_ptr<AnimatorController>& Controller() const { return _controller; }
    /// Replaces the controller and restarts from its default state.
    void SetController(std::shared_ptr<AnimatorController> controller);

    // Parameters. An unknown name is logged once per animator and otherwise ignored.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// Whether the trigger is set and not yet consumed by a transition.
    bool IsTriggerSet(std::string_view name) const;

    /// Playback speed of the whole controller; 0 freezes every clip, events included.
    float Speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }

    /// Clips playing on layer 0 with a non-zero weight: one normally, two during a cross-fade,
    /// each clip of a blend that has a share. Updated after every advance.
    const std::vector<AnimatorClipInfo>& CurrentClips() const;
    int CurrentClipCount() const { return static_cast<int>(CurrentClips().size()); }
    /// The state playing (the source state during a cross-fade), or empty without a controller.
    std::string_view CurrentStateName() const;
    bool IsInTransition() const;
    /// Time of the current state in loops (1.5 is halfway through its second loop).
    float NormalizedTime() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimatorPlayback;
    friend class AnimationModule;
    /// Moves the controller on by `dt` seconds of game time (times the speed); the animation
    /// module calls this once per frame for every enabled animator.
    void Advance(float dt);
    void Rebuild();
    /// The playback, built on first use after the controller changed.
    AnimatorPlayback* Playback() const;
    void ReportUnknown(std::string_view name, const char* kind) const;

    std::shared_ptr<AnimatorController> _controller;
    float _speed = 1;
    std::unique_ptr<AnimatorPlayback> _playback;
    std::unique_ptr<AnimatorPlayback> _retired;      // replaced during its own advance; freed after it
    mutable std::vector<std::string> _unknownNames;  // parameter names already reported
    bool _advancing = false;
    bool _wasDisabled = false;
};
