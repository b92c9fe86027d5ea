/*
 * Moves the bear to the tagged point with a jump tween and reacts to its landing. Jump starts the
 * tween and, beside it, the FinishJump routine, which cues the closing animation by time alone.
 * The landing is recognised by collision, not by the tween's end: _isJumped, set in Jump, lets one
 * contact through to free the character's grab and start the delayed splash.
 */
#include "bear/bear_finisher.h"

#include "bear/bear_animation_controller.h"
#include "bear/splash_generator.h"
#include "flow/constants.h"
#include "platform/log.h"
#include "player/player_movement.h"

LK_REGISTER_COMPONENT(BearFinisher, "BearFinisher")
void BearFinisher::Reflect(Reflector<BearFinisher>& r) {
    r.Field("_jumpPower", &BearFinisher::_jumpPower);
    r.Field("_jumpDuration", &BearFinisher::_jumpDuration);
    r.Field("_jumpEase", &BearFinisher::_jumpEase);
    r.Field("_finishJumpLength", &BearFinisher::_finishJumpLength);
    r.Method("Jump", &BearFinisher::Jump);
}

void BearFinisher::Awake() {
    _splashGenerator = GetComponent<BotSystem::SplashGenerator>();
    _bearAnimationController = GetComponent<BotSystem::BearAnimationController>();
    if (GameObject* point = GameObject::FindWithTag(Constants::Tags::JUMP_BEAR_POINT))
        _jumpPoint = &point->GetTransform();
}

Transform* BearFinisher::JumpPoint() {
    // The mark may be placed after the bear (another part of the level); it is looked for again.
    if (!_jumpPoint) {
        if (GameObject* point = GameObject::FindWithTag(Constants::Tags::JUMP_BEAR_POINT))
            _jumpPoint = &point->GetTransform();
    }
    return _jumpPoint.Get();
}

void BearFinisher::Jump() {
    Transform* point = JumpPoint();
    if (!point) {
        if (!_reportedNoPoint) {
            Log::Warn("BearFinisher on \"" + GetGameObject().Name() + "\": expected an object tagged \"" +
                      Constants::Tags::JUMP_BEAR_POINT + "\" in the level to jump to; the bear stays");
            _reportedNoPoint = true;
        }
        return;
    }
    Transform& self = GetTransform();
    // Only the heading is kept; any pitch or roll is cleared before the jump.
    self.SetLocalEulerAngles({0, self.LocalEulerAngles().y, 0});
    Vector3 mark = point->Position();
    // The height comes from the bear, not the mark: a bear at y 3 jumping to a mark at y 5 still
    // ends at y 3.
    Vector3 target{mark.x, self.Position().y, mark.z};
    _isJumped = true;
    // An earlier jump still running would otherwise go on moving the same transform.
    _jumpTween.Kill();
    _jumpTween = Tweens::Jump(self, target, _jumpPower, 1, _jumpDuration).SetEase(_jumpEase);
    StartRoutine(FinishJump(_jumpDuration));
}

Routine BearFinisher::FinishJump(float time) {
    // Counted back from the end of the jump: a jump of 3 with a finish length of 1 cues the
    // animation after 2.
    co_await Wait(time - _finishJumpLength);
    if (BotSystem::BearAnimationController* animation = _bearAnimationController.Get())
        animation->FinishJump();
}

void BearFinisher::OnCollisionEnter(const Collision& collision) {
    if (!collision.gameObject || collision.gameObject->Layer() != Constants::Layers::STATIC_OBJECT ||
        !_isJumped)
        return;
    // Cleared on the first accepted contact, so further contacts make no second splash until Jump
    // sets it again.
    _isJumped = false;
    if (Player::PlayerMovement::INSTANCE)
        Player::PlayerMovement::INSTANCE->ResetGrab();
    StartRoutine(DelayedSplash());
}

Routine BearFinisher::DelayedSplash() {
    co_await Wait(SPLASH_DELAY);
    if (BotSystem::SplashGenerator* splash = _splashGenerator.Get())
        splash->MakeSplash();
}
