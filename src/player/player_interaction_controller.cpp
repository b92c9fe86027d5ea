#include "player/player_interaction_controller.h"

#include "bear/battery_receiver.h"
#include "bear/inventory.h"
#include "combat/health_system.h"
#include "combat/player_attack.h"
#include "flow/constants.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "ui/lose_dialog.h"

using Characters::Player::Inventory;

LK_REGISTER_COMPONENT(PlayerInteractionController, "PlayerInteractionController")
void PlayerInteractionController::Reflect(Reflector<PlayerInteractionController>& r) {
    r.Field("_healthSystem", &PlayerInteractionController::_healthSystem);
    r.Field("_secondsBtwInteractions", &PlayerInteractionController::_secondsBtwInteractions);
    r.Method("Attack", &PlayerInteractionController::Attack);
}

void PlayerInteractionController::Awake() {
    _isCanInteract = true;
    _inventory = GetComponent<Inventory>();
    _animator = GetComponentInParent<Animator>();
    ::HealthSystem* health = _healthSystem.Get();
    if (!health) {
        Log::Warn(
            "PlayerInteractionController on \"" + GetGameObject().Name() +
            "\": _healthSystem must name the character's HealthSystem; the character cannot be hurt or die");
        return;
    }
    health->getDamageAction = [this] { OnGetDamage(); };
    health->deathAction = [this] { OnDeath(); };
}

::HealthSystem* PlayerInteractionController::HealthSystem() const {
    return _healthSystem.Get();
}

void PlayerInteractionController::OnGetDamage() {
    if (::HealthSystem* health = _healthSystem.Get())
        health->ShowBar();
}

void PlayerInteractionController::OnDeath() {
    if (_isDead)
        return;
    _isDead = true;
    if (Animator* animator = _animator.Get())
        animator->SetTrigger(Constants::Animations::DEATH);
    if (LoseDialog* lose = LoseDialog::INSTANCE.Get()) {
        lose->ShowLose();
    } else {
        Log::Warn("PlayerInteractionController on \"" + GetGameObject().Name() +
                  "\": the scene has no LoseDialog to end the run");
    }
    if (::HealthSystem* health = _healthSystem.Get())
        health->ForceHideBar();
    if (Inventory* inventory = _inventory.Get())
        inventory->HideInventory();
}

void PlayerInteractionController::OnTriggerStay(Collider& other) {
    if (!_isCanInteract)
        return;
    auto* bear = other.GetGameObject().GetComponent<BotSystem::IBatteryReceiver>();
    Inventory* inventory = _inventory.Get();
    if (!bear || bear->IsFilledPercent() || !inventory || !inventory->HasBatteries())
        return;
    // The amount is read before the battery leaves the stack.
    Audio::Play(SoundEffect::BatteryHanded);
    bear->FillPercent(inventory->GetBatteryFillAmount());
    inventory->TakeBattery(bear->ReceivebatteryPoint());
    StartRoutine(InteractionDelay());
}

Routine PlayerInteractionController::InteractionDelay() {
    _isCanInteract = false;
    co_await Wait(_secondsBtwInteractions);
    _isCanInteract = true;
}

void PlayerInteractionController::Attack() {
    if (PlayerAttack::INSTANCE)
        PlayerAttack::INSTANCE->MakeHit();
}
