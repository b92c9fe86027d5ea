/*
 * Turns movement and push state into parameters of the Animator found on the same object. Awake
 * looks up both components, then Update writes the run blend each frame. The push and kick methods
 * run on demand and share the animator's one playback speed, so each sets it anew. Without an
 * Animator they do nothing.
 */
#include "player/animator_controller.h"

#include "flow/constants.h"
#include "flow/game_manager.h"
#include "player/player_movement.h"

namespace Player {

using Anim = Constants::Animations;

LK_REGISTER_COMPONENT(Player::AnimatorController, "AnimatorController")
void AnimatorController::Reflect(Reflector<AnimatorController>& r) {
    r.Field("_speedAnimModifier", &AnimatorController::_speedAnimModifier);
}

void AnimatorController::Awake() {
    _animator = GetComponent<Animator>();
    _playerMovement = GetComponent<PlayerMovement>();
    // Read just once: a maximum speed changed later does not rescale the blend.
    if (PlayerMovement* movement = _playerMovement.Get())
        _maxMoveSpeed = movement->GetMaxSpeed();
}

void AnimatorController::Update() {
    Animator* animator = _animator.Get();
    if (!animator)
        return;
    PlayerMovement* movement = _playerMovement.Get();
    bool running = GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
    float blend = 0;
    // At half of maximum speed with a modifier of 1.5 the blend is 0.75. The last test prevents
    // division by zero.
    if (movement && !movement->IsGrabbing() && running && _maxMoveSpeed > 0)
        blend = movement->GetCurrentSpeed() / _maxMoveSpeed * _speedAnimModifier;
    animator->SetFloat(Anim::MOVE_BLEND, blend);
}

void AnimatorController::PlayPushing(bool isFrontPush, float pushSpeed) {
    Animator* animator = _animator.Get();
    if (!animator)
        return;
    animator->SetSpeed(pushSpeed);
    animator->SetBool(isFrontPush ? Anim::PUSH_FRONT : Anim::PUSH_BACK, true);
    // Clearing the opposite flag lets the direction flip without StopPushing in between.
    animator->SetBool(isFrontPush ? Anim::PUSH_BACK : Anim::PUSH_FRONT, false);
    animator->SetBool(Anim::PUSH, true);
}

void AnimatorController::StopPushing() {
    Animator* animator = _animator.Get();
    if (!animator)
        return;
    animator->SetSpeed(1);
    animator->SetBool(Anim::PUSH_FRONT, false);
    animator->SetBool(Anim::PUSH_BACK, false);
    animator->SetBool(Anim::PUSH, false);
}

void AnimatorController::PlayHit() {
    Animator* animator = _animator.Get();
    if (!animator)
        return;
    // A push at speed 0 would otherwise freeze the kick.
    animator->SetSpeed(1);
    animator->SetTrigger(Anim::LEG_HIT);
}

float AnimatorController::GetCurrentClipLenght() const {
    Animator* animator = _animator.Get();
    return animator ? static_cast<float>(animator->CurrentClipCount()) : 0.0f;
}

}  // namespace Player
