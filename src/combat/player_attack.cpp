#include "combat/player_attack.h"

#include <algorithm>

#include "combat/health_system.h"
#include "combat/melee_targets.h"
#include "enemies/bot_interaction_controller.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "player/player_movement.h"
#include "platform/audio.h"

using BotSystem::BotInteractionController;
using Player::PlayerMovement;

Ref<PlayerAttack> PlayerAttack::INSTANCE;

LK_REGISTER_COMPONENT(PlayerAttack, "PlayerAttack")
void PlayerAttack::Reflect(Reflector<PlayerAttack>& r) {
    r.Field("_damage", &PlayerAttack::_damage);
    r.Field("_maxHitDistance", &PlayerAttack::_maxHitDistance);
    r.Field("_maxHitAngle", &PlayerAttack::_maxHitAngle);
    r.Field("_timeBtwHits", &PlayerAttack::_timeBtwHits);
}

namespace {

using MeleeTargets::BotOf;
using MeleeTargets::Contains;
using MeleeTargets::Remove;

bool IsRunning() {
    return GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
}

}  // namespace

void PlayerAttack::Awake() {
    INSTANCE = this;
    _botsInView.clear();
    _botsToAttack.clear();
    _botsInView.reserve(RESERVED_BOTS);
    _botsToAttack.reserve(RESERVED_BOTS);
    _animator = GetComponentInParent<Animator>();
    _playerMovement = GetComponentInParent<PlayerMovement>();
}

void PlayerAttack::Start() {
    StartRoutine(AttackingWithSleep());
}

Routine PlayerAttack::AttackingWithSleep() {
    for (;;) {
        PlayerMovement* movement = _playerMovement.Get();
        if (IsRunning() && !(movement && movement->IsGrabbing()))
            AttackWithParameters();
        co_await Wait(_timeBtwHits);
    }
}

void PlayerAttack::AttackWithParameters() {
    Transform& self = GetTransform();
    Vector3 position = self.Position();
    // By position with the length read anew at every step: nothing here removes from the walked list,
    // but the shape matches the strike's walk, which does.
    for (size_t i = 0; i < _botsInView.size(); ++i) {
        BotInteractionController* bot = _botsInView[i].Get();
        if (!bot || !bot->IsClimbed() || bot->IsDead())
            continue;
        if (MeleeTargets::InReach(position, self.Forward(), bot->GetTransform().Position(), _maxHitDistance,
                                  _maxHitAngle)) {
            if (!Contains(_botsToAttack, bot))
                _botsToAttack.emplace_back(bot);
            if (Animator* animator = _animator.Get())
                animator->SetTrigger(Constants::Animations::ATTACK_PLAYER);
            continue;
        }
        Remove(_botsToAttack, bot);
    }
}

void PlayerAttack::MakeHit() {
    if (!_botsToAttack.empty())
        Audio::Play(SoundEffect::PlayerStrike);
    for (size_t i = 0; i < _botsToAttack.size(); ++i) {
        BotInteractionController* bot = _botsToAttack[i].Get();
        if (!bot || bot->IsDead())
            continue;
        HealthSystem* health = bot->HealthSystem();
        if (!health)
            continue;
        bool lethal = health->SetDamage(_damage);
        // The bot's death normally forgets it here already; forgetting it again is harmless and keeps
        // a killed bot from being struck on later hits if its death did not reach this list.
        if (lethal)
            DeleteDeadBot(bot);
    }
    if (Animator* animator = _animator.Get())
        animator->ResetTrigger(Constants::Animations::ATTACK_PLAYER);
}

void PlayerAttack::DeleteDeadBot(BotInteractionController* bot) {
    Remove(_botsInView, bot);
    Remove(_botsToAttack, bot);
    PlayerMovement* movement = PlayerMovement::INSTANCE.Get();
    if (movement && movement->GetViewBot() && movement->GetViewBot() == bot) {
        movement->ClearViewBot();
        OfferBotsInView();
    }
}

void PlayerAttack::OfferBotsInView() {
    PlayerMovement* movement = PlayerMovement::INSTANCE.Get();
    if (!movement)
        return;
    for (const Ref<BotInteractionController>& ref : _botsInView) {
        if (BotInteractionController* bot = ref.Get())
            movement->AddBotInView(bot);
    }
}

void PlayerAttack::OnTriggerEnter(Collider& other) {
    BotInteractionController* bot = BotOf(other);
    if (!bot || Contains(_botsInView, bot) || bot->IsDead())
        return;
    _botsInView.emplace_back(bot);
    if (PlayerMovement* movement = PlayerMovement::INSTANCE.Get())
        movement->AddBotInView(bot);
}

void PlayerAttack::OnTriggerExit(Collider& other) {
    BotInteractionController* bot = BotOf(other);
    if (!bot || !Contains(_botsInView, bot))
        return;
    Remove(_botsInView, bot);
    if (PlayerMovement* movement = PlayerMovement::INSTANCE.Get()) {
        movement->ClearViewBot();
        OfferBotsInView();
    }
}
