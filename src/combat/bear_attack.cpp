#include "combat/bear_attack.h"

#include <algorithm>

#include "combat/health_system.h"
#include "combat/melee_targets.h"
#include "enemies/bot_interaction_controller.h"
#include "flow/constants.h"
#include "flow/game_manager.h"

using BotSystem::BotInteractionController;

LK_REGISTER_COMPONENT(BearAttack, "BearAttack")
void BearAttack::Reflect(Reflector<BearAttack>& r) {
    r.Field("_damage", &BearAttack::_damage);
    r.Field("_maxHitDistance", &BearAttack::_maxHitDistance);
    r.Field("_maxHitAngle", &BearAttack::_maxHitAngle);
    r.Field("_timeBtwHits", &BearAttack::_timeBtwHits);
}

namespace {

using MeleeTargets::BotOf;
using MeleeTargets::Contains;
using MeleeTargets::Remove;

bool IsRunning() {
    return GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
}

}  // namespace

void BearAttack::Awake() {
    _botsInView.clear();
    _botsToAttack.clear();
    _botsInView.reserve(RESERVED_BOTS);
    _botsToAttack.reserve(RESERVED_BOTS);
    _animator = GetComponentInParent<Animator>();
}

void BearAttack::Start() {
    StartRoutine(AttackingWithSleep());
}

Routine BearAttack::AttackingWithSleep() {
    for (;;) {
        if (IsRunning())
            AttackWithParameters();
        co_await Wait(_timeBtwHits);
    }
}

void BearAttack::AttackWithParameters() {
    Transform& self = GetTransform();
    Vector3 position = self.Position();
    // The bear's attack volume faces backwards in its figure: the hit side is the back of its axis.
    Vector3 facing = -self.Forward();
    for (size_t i = 0; i < _botsInView.size(); ++i) {
        BotInteractionController* bot = _botsInView[i].Get();
        if (!bot || !bot->IsClimbed() || bot->IsDead())
            continue;
        if (MeleeTargets::InReach(position, facing, bot->GetTransform().Position(), _maxHitDistance,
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

void BearAttack::MakeHit() {
    // By position with the length read anew at every step: a kill removes the bot from this list, and
    // the bot that moves up into its place waits for the next strike.
    for (size_t i = 0; i < _botsToAttack.size(); ++i) {
        BotInteractionController* bot = _botsToAttack[i].Get();
        if (!bot || bot->IsDead())
            continue;
        HealthSystem* health = bot->HealthSystem();
        if (health && health->SetDamage(_damage))
            DeleteDeadBot(bot);
    }
    if (Animator* animator = _animator.Get())
        animator->ResetTrigger(Constants::Animations::ATTACK_PLAYER);
}

void BearAttack::DeleteDeadBot(BotInteractionController* bot) {
    Remove(_botsInView, bot);
    Remove(_botsToAttack, bot);
}

void BearAttack::OnTriggerEnter(Collider& other) {
    BotInteractionController* bot = BotOf(other);
    if (!bot || Contains(_botsInView, bot) || bot->IsDead())
        return;
    _botsInView.emplace_back(bot);
}

void BearAttack::OnTriggerExit(Collider& other) {
    BotInteractionController* bot = BotOf(other);
    if (!bot || !Contains(_botsInView, bot))
        return;
    Remove(_botsInView, bot);
}
