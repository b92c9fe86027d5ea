/*
 * Lets a bot strike the character after a first contact. OnTriggerEnter remembers the character,
 * the loop begun in OnEnable then tries an attack at intervals of `_timeBtwAttacks`, and
 * AttackWithParameters does no more than raise the animation trigger. The damage is dealt
 * separately in MakeHit, which measures the distance afresh.
 */
#include "enemies/bot_attack.h"

#include "combat/health_system.h"
#include "enemies/bot_interaction_controller.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "platform/audio.h"
#include "platform/vibration.h"
#include "player/player_interaction_controller.h"

namespace BotSystem {

namespace {
bool IsGameRunning() {
    return GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
}
}  // namespace

LK_REGISTER_COMPONENT(BotSystem::BotAttack, "BotAttack")
void BotAttack::Reflect(Reflector<BotAttack>& r) {
    r.Field("_timeBtwAttacks", &BotAttack::_timeBtwAttacks);
    r.Field("_damage", &BotAttack::_damage);
    r.Field("_maxHitDistance", &BotAttack::_maxHitDistance);
    r.Field("_maxHitAngle", &BotAttack::_maxHitAngle);
}

void BotAttack::Awake() {
    _animator = GetComponentInParent<Animator>();
    _botInteractionController = GetComponentInParent<BotInteractionController>();
}

void BotAttack::OnEnable() {
    // A fresh loop for every placement; deactivating the bot ends it.
    StartRoutine(Attacking());
}

Routine BotAttack::Attacking() {
    for (;;) {
        if (IsGameRunning())
            AttackWithParameters();
        // Waits whether or not an attack was tried, so the loop keeps yielding while the game is
        // not running.
        co_await Wait(_timeBtwAttacks);
    }
}

void BotAttack::AttackWithParameters() {
    const PlayerInteractionController* player = _playerInteractionController.Get();
    const BotInteractionController* bot = _botInteractionController.Get();
    // Until the first contact `player` is null and the bot holds still. The game state is tested
    // here as well as in the loop, since this method is public and can be called from elsewhere.
    if (!player || !bot || bot->IsDead() || !bot->IsClimbed() || player->IsDead() || !IsGameRunning())
        return;
    Vector3 toPlayer = player->GetTransform().Position() - GetTransform().Position();
    if (Math::Length(toPlayer) > _maxHitDistance)
        return;
    // The limit is strict and counts to either side of the bot's forward axis: with 100, a
    // character at 99 degrees sets off the attack and one at 100 does not.
    if (Math::Angle(toPlayer, GetTransform().Forward()) < _maxHitAngle) {
        if (Animator* animator = _animator.Get())
            animator->SetTrigger(Constants::Animations::ATTACK_PLAYER);
    }
}

void BotAttack::MakeHit() {
    const PlayerInteractionController* player = _playerInteractionController.Get();
    if (!player)
        return;
    // The character may have moved since the animation began: one who was 2 away then and is 3
    // away now escapes a reach of 2.87. The angle is not tested again, so stepping behind the bot
    // within reach does not avoid the hit.
    if (Math::Distance(player->GetTransform().Position(), GetTransform().Position()) > _maxHitDistance)
        return;
    // A hit after the character's death still lands; the character ignores a second death.
    Audio::Play(SoundEffect::BotStrike);
    Vibration::Pulse(0.5f, 0.12f);
    // At the default damage of 0.5, a character with 1 hit point is down to 0.5 after the first
    // strike and dies on the second.
    if (HealthSystem* health = player->HealthSystem())
        health->SetDamage(_damage);
    if (Animator* animator = _animator.Get())
        animator->ResetTrigger(Constants::Animations::ATTACK_PLAYER);
}

void BotAttack::OnTriggerEnter(Collider& other) {
    GameObject& object = other.GetGameObject();
    // Once the character is known, further contacts are ignored and the stored reference stays as
    // it is.
    if (object.Layer() != Constants::Layers::PLAYER || _playerInteractionController)
        return;
    // Without a controller on the touching object, a later contact tries again.
    _playerInteractionController = object.GetComponent<PlayerInteractionController>();
}

}  // namespace BotSystem
