#include "bear/bear_animation_controller.h"

#include "flow/constants.h"

namespace BotSystem {

// No entry points: an animation event named "Jump" must reach the finisher's jump only, never
// fire the jump trigger again.
LK_REGISTER_COMPONENT(BotSystem::BearAnimationController, "BearAnimationController")
void BearAnimationController::Reflect(Reflector<BearAnimationController>&) {}

void BearAnimationController::Awake() {
    _animator = GetComponent<Animator>();
}

void BearAnimationController::SetMoveSpeed(float speed) {
    if (Animator* animator = _animator.Get())
        animator->SetFloat(Constants::Animations::MOVE_BLEND, speed);
}

void BearAnimationController::Jump() {
    if (Animator* animator = _animator.Get())
        animator->SetTrigger(Constants::Animations::JUMP);
}

void BearAnimationController::FinishJump() {
    if (Animator* animator = _animator.Get())
        animator->SetTrigger(Constants::Animations::FINISH_JUMP);
}

}  // namespace BotSystem
