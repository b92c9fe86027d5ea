#pragma once
/// Drives the bear's animation parameters: its run blend, its wake-up jump and its landing.

#include "platform/animation.h"
#include "platform/scene.h"

namespace BotSystem {

class BearAnimationController : public Component {
    LK_COMPONENT(BearAnimationController)
public:
    void Awake() override;

    void SetMoveSpeed(float speed);
    /// The jump of the wake-up.
    void Jump();
    /// The landing of the finishing jump.
    void FinishJump();

private:
    Ref<Animator> _animator;
};

}  // namespace BotSystem
