#pragma once
/// The woken bear's finishing jump onto the level's marked point; its landing on the platform lets
/// the character drop its item and sets off the splash a moment later.

#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace BotSystem {
class BearAnimationController;
class SplashGenerator;
}  // namespace BotSystem

class BearFinisher : public Component {
    LK_COMPONENT(BearFinisher)
public:
    /// Pause from the landing to the splash.
    static constexpr float SPLASH_DELAY = 0.1f;

    void Awake() override;
    void OnCollisionEnter(const Collision& collision) override;

    /// Starts the jump (an event of the bear's wake-up animation, after the bear has its body).
    void Jump();
    bool IsJumped() const { return _isJumped; }

private:
    Routine FinishJump(float time);
    Routine DelayedSplash();
    Transform* JumpPoint();

    float _jumpPower = 1;
    float _jumpDuration = 2;
    Ease _jumpEase = Ease::Unset;
    float _finishJumpLength = 2;
    Ref<BotSystem::SplashGenerator> _splashGenerator;
    Ref<Transform> _jumpPoint;
    Ref<BotSystem::BearAnimationController> _bearAnimationController;
    bool _isJumped = false;
    Tween _jumpTween;
    bool _reportedNoPoint = false;
};
