#include "bear/battery.h"

#include "bear/inventory.h"
#include "bear/level_manager.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "platform/log.h"

LK_REGISTER_COMPONENT(Battery, "Battery")
void Battery::Reflect(Reflector<Battery>& r) {
    r.Field("_boundsSize", &Battery::_boundsSize);
}

void Battery::Awake() {
    _rb = GetComponent<Rigidbody>();
    std::vector<Collider*> own;
    GetGameObject().GetComponents<Collider>(own);
    _colliders.assign(own.begin(), own.end());
}

void Battery::Start() {
    if (!LevelManager::INSTANCE) {
        // Every level with batteries holds a level manager; without one the battery still counts.
        Log::Warn("Battery \"" + GetGameObject().Name() +
                  "\": the level has no LevelManager; using the default charge of " +
                  std::to_string(LevelManager::DEFAULT_BATTERY_PERCENT) + " percent");
        _fillAmount = LevelManager::DEFAULT_BATTERY_PERCENT;
        return;
    }
    int level = GameManager::INSTANCE ? GameManager::INSTANCE->Level_id() : 0;
    _fillAmount = LevelManager::INSTANCE->GetBatteryPercentByLvl(level);
}

void Battery::OnCollisionEnter(const Collision& collision) {
    if (!collision.gameObject || _isFirstFloorCollided)
        return;
    int layer = collision.gameObject->Layer();
    // An item met on the way down stops the battery each time; the ground stops it for good.
    if (layer == Constants::Layers::DYNAMIC_OBJECT) {
        if (Rigidbody* rb = _rb.Get())
            rb->SetVelocity(Math::ZERO);
    }
    if (layer == Constants::Layers::STATIC_OBJECT) {
        _isFirstFloorCollided = true;
        if (Rigidbody* rb = _rb.Get())
            rb->SetVelocity(Math::ZERO);
    }
}

void Battery::OnTriggerEnter(Collider& other) {
    if (other.GetGameObject().Layer() == Constants::Layers::RESET_ZONE)
        Characters::Player::Inventory::PickBattery.Invoke(GetGameObject());
}

void Battery::OnPickUp() {
    for (const Ref<Collider>& collider : _colliders) {
        if (Collider* c = collider.Get())
            c->SetEnabled(false);
    }
    if (Rigidbody* rb = _rb.Get())
        rb->SetIsKinematic(true);
}

void Battery::ResetBattery(Transform* parent) {
    GetTransform().SetParent(parent, true);
    for (const Ref<Collider>& collider : _colliders) {
        if (Collider* c = collider.Get())
            c->SetEnabled(true);
    }
    if (Rigidbody* rb = _rb.Get()) {
        rb->SetIsKinematic(false);
        // The flight to the bear moved it by code; a reused battery starts its fall from rest.
        rb->SetVelocity(Math::ZERO);
        rb->SetAngularVelocity(Math::ZERO);
    }
    // A battery taken from the pool again lands as a new one: it must stop dead once more.
    _isFirstFloorCollided = false;
}
