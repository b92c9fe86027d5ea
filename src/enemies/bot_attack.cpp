#include "enemies/bot_attack.h"

#include "combat/health_system.h"
#include "enemies/bot_interaction_controller.h"
#include "flow/constants.h"
#include "flow/game_manager.h"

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
        co_await Wait(_timeBtwAttacks);
    }
}

bool BotAttack::IsPlayerDead() const {
    // Seam: PlayerInteractionController.IsDead. Until the character's controller exists, the
    // character counts as dead once its hit points are gone.
    const HealthSystem* health = _playerHealth.Get();
    return health && health->currentHp <= 0;
}

void BotAttack::AttackWithParameters() {
    Transform* player = _playerTransform.Get();
    BotInteractionController* bot = _botInteractionController.Get();
    if (!player || !_playerHealth || !bot || bot->IsDead() || !bot->IsClimbed() || IsPlayerDead() ||
        !IsGameRunning())
        return;
    Vector3 own = GetTransform().Position();
    Vector3 toPlayer = player->Position() - own;
    if (Math::Length(toPlayer) > _maxHitDistance)
        return;
    if (Math::Angle(toPlayer, GetTransform().Forward()) < _maxHitAngle) {
        if (Animator* animator = _animator.Get())
            animator->SetTrigger(Constants::Animations::ATTACK_PLAYER);
    }
}

void BotAttack::MakeHit() {
    Transform* player = _playerTransform.Get();
    HealthSystem* health = _playerHealth.Get();
    if (!player || !health)
        return;
    if (Math::Distance(player->Position(), GetTransform().Position()) <= _maxHitDistance) {
        health->SetDamage(_damage);
        if (Animator* animator = _animator.Get())
            animator->ResetTrigger(Constants::Animations::ATTACK_PLAYER);
    }
}

void BotAttack::OnTriggerEnter(Collider& other) {
    GameObject& object = other.GetGameObject();
    if (object.Layer() != Constants::Layers::PLAYER || _playerHealth)
        return;
    // The character's hit points sit on it or on a child of it.
    HealthSystem* health = object.GetComponentInChildren<HealthSystem>(true);
    if (!health)
        return;
    _playerHealth = health;
    _playerTransform = &object.GetTransform();
}

}  // namespace BotSystem
