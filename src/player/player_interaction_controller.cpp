#include "player/player_interaction_controller.h"

#include <algorithm>
#include <string>

#include "bear/battery_receiver.h"
#include "bear/inventory.h"
#include "combat/health_system.h"
#include "combat/player_attack.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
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

namespace {
// Far enough to reach every fence of a level from anywhere on it.
constexpr float PLAY_AREA_SEARCH_RADIUS = 1000;
}  // namespace

void PlayerInteractionController::FixedUpdate() {
    if (_isDead || !GameManager::INSTANCE || !GameManager::INSTANCE->IsGameRunning())
        return;
    // Looked for when the run starts, once the level and everything in it are placed.
    if (!_isPlayAreaSearched)
        FindPlayArea();
    Vector3 position = GetTransform().Position();
    if (!_hasPlayArea || !IsOutsidePlayArea(position))
        return;
    // The fences hold the character; one that still ends up outside them cannot play on, and a run
    // that waited for it would never end.
    Log::Warn("PlayerInteractionController on \"" + GetGameObject().Name() +
              "\": the character left the play area at (" + std::to_string(position.x) + ", " +
              std::to_string(position.y) + ", " + std::to_string(position.z) + "); the run is lost");
    OnDeath();
}

void PlayerInteractionController::FindPlayArea() {
    _isPlayAreaSearched = true;
    _hasPlayArea = false;
    Physics::OverlapSphere(GetTransform().Position(), PLAY_AREA_SEARCH_RADIUS, _fences,
                           LayerMask::Layer(Constants::Layers::PLAYER_FENCE));
    for (Collider* fence : _fences) {
        Vector3 low, high;
        fence->WorldBounds(low, high);
        if (!_hasPlayArea) {
            _playAreaMin = low;
            _playAreaMax = high;
            _hasPlayArea = true;
            continue;
        }
        _playAreaMin = {std::min(_playAreaMin.x, low.x), std::min(_playAreaMin.y, low.y),
                        std::min(_playAreaMin.z, low.z)};
        _playAreaMax = {std::max(_playAreaMax.x, high.x), std::max(_playAreaMax.y, high.y),
                        std::max(_playAreaMax.z, high.z)};
    }
    _fences.clear();
}

bool PlayerInteractionController::IsOutsidePlayArea(const Vector3& p) const {
    return p.x < _playAreaMin.x || p.x > _playAreaMax.x || p.z < _playAreaMin.z || p.z > _playAreaMax.z ||
           p.y < _playAreaMin.y;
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
    // A dead character hands nothing over, even where it fell in the bear's volume.
    if (!_isCanInteract || _isDead)
        return;
    // Every trigger the character stands in calls here each step; with nothing to hand over, the
    // other object's components need not be searched for a receiver.
    Inventory* inventory = _inventory.Get();
    if (!inventory || !inventory->HasBatteries())
        return;
    auto* bear = other.GetGameObject().GetComponent<BotSystem::IBatteryReceiver>();
    if (!bear || bear->IsFilledPercent())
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
