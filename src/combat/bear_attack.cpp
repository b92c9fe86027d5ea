/*
 * Runs the bear's strikes on top of the shared target lists. A loop begun in Start marks the bots
 * in reach, then waits `_timeBtwHits` before the next pass, while trigger contacts feed the view
 * that the marks are picked from. MakeHit damages the bots marked by earlier passes, so it does
 * nothing to a bot that has not been marked yet.
 */
#include "combat/bear_attack.h"

#include "enemies/bot_interaction_controller.h"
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

bool IsRunning() {
    return GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
}

}  // namespace

void BearAttack::Awake() {
    _targets.Clear();
    _animator = GetComponentInParent<Animator>();
}

void BearAttack::Start() {
    StartRoutine(AttackingWithSleep());
}

Routine BearAttack::AttackingWithSleep() {
    for (;;) {
        if (IsRunning())
            AttackWithParameters();
        // The wait stands outside the check, so the loop also yields while the game is not
        // running; under the `if` it would spin without ever giving control back.
        co_await Wait(_timeBtwHits);
    }
}

void BearAttack::AttackWithParameters() {
    Transform& self = GetTransform();
    // The bear's attack volume faces backwards in its figure: the hit side is the back of its axis.
    _targets.Mark(self.Position(), -self.Forward(), _maxHitDistance, _maxHitAngle, _animator.Get());
}

void BearAttack::MakeHit() {
    _targets.Strike(_damage, _animator.Get(),
                    [this](BotInteractionController* bot) { _targets.Forget(bot); });
}

void BearAttack::OnTriggerEnter(Collider& other) {
    _targets.Enter(other);
}

void BearAttack::OnTriggerExit(Collider& other) {
    _targets.Exit(other);
}
