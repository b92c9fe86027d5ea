/*
 * Stores carried batteries as a last-in, first-out stack and animates them on and off the
 * character. Trigger contacts and the static PickBattery slot both end in PickUpBattery, which
 * fills the slot at _currentStackPos and then advances it. TakeBattery removes the newest entry
 * and works that position out again from the count left.
 */
#include "bear/inventory.h"

#include <algorithm>

#include "bear/battery.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/tween.h"

namespace Characters::Player {

InlineFunction<void(GameObject&)> Inventory::PickBattery;

LK_REGISTER_COMPONENT(Characters::Player::Inventory, "Inventory")
void Inventory::Reflect(Reflector<Inventory>& r) {
    r.Field("_stackStartPoint", &Inventory::_stackStartPoint);
    r.Field("_flyTime", &Inventory::_flyTime);
    r.Field("_heightCount", &Inventory::_heightCount);
}

void Inventory::Awake() {
    _batteries.clear();
    _batteries.reserve(RESERVED_SLOTS);
    _currentStackPos = Math::ZERO;
    if (_heightCount < 1) {
        Log::Warn("Inventory on \"" + GetGameObject().Name() + "\": _heightCount must be at least 1, got " +
                  std::to_string(_heightCount) + "; using 1");
        // Both PickUpBattery and TakeBattery divide by this height, so 0 must not remain.
        _heightCount = 1;
    }
    // The slot outlives this scene; holding a reference lets a call after a reload fall through.
    PickBattery = [self = Ref<Inventory>(this)](GameObject& other) {
        if (Inventory* inventory = self.Get())
            inventory->PickUpBattery(other);
    };
}

void Inventory::OnTriggerEnter(Collider& other) {
    PickUpBattery(other.GetGameObject());
}

Battery* Inventory::BatteryAt(int index) const {
    if (index < 0 || index >= BatteryCount())
        return nullptr;
    return _batteries[static_cast<size_t>(index)].Get();
}

int Inventory::GetBatteryFillAmount() const {
    Battery* first = _batteries.empty() ? nullptr : _batteries.front().Get();
    // An empty stack, or a first battery that no longer exists, gives 0.
    return first ? first->GetFillAmount() : 0;
}

Transform* Inventory::StackAnchor() {
    if (Transform* anchor = _stackStartPoint.Get())
        return anchor;
    if (!_reportedMissingAnchor) {
        _reportedMissingAnchor = true;
        Log::Warn("Inventory on \"" + GetGameObject().Name() +
                  "\": _stackStartPoint is not set; stacking on the character itself");
    }
    return &GetTransform();
}

void Inventory::PickUpBattery(GameObject& other) {
    // The trigger reports whatever touches it, so objects that are not batteries are dropped here.
    Battery* battery = other.GetComponent<Battery>();
    if (!battery)
        return;
    // A battery reported twice in one step (its own trigger and a reset zone) must take one slot.
    if (std::find(_batteries.begin(), _batteries.end(), battery) != _batteries.end())
        return;
    _batteries.emplace_back(battery);
    Audio::Play(SoundEffect::BatteryPicked);
    battery->OnPickUp();
    Transform& t = battery->GetTransform();
    t.SetParent(StackAnchor(), true);
    // The tween is kept on the battery so that TakeBattery can stop it if the battery is handed
    // over while still flying in.
    battery->PickUpTween = Tweens::LocalMove(t, _currentStackPos, _flyTime);
    Tweens::LocalRotate(t, Math::Euler({0, 90, 0}), _flyTime);
    const Vector3& size = battery->BoundsSize();
    _currentStackPos.y += size.x;
    // A full column sends the next battery to the bottom of a new one behind it: with a height of
    // 5, the fifth pick-up returns y to 0 and moves z back.
    if (_batteries.size() % static_cast<size_t>(_heightCount) == 0) {
        _currentStackPos.y = 0;
        _currentStackPos.z -= size.z;
    }
}

void Inventory::TakeBattery(const Vector3& targetPosition) {
    if (_batteries.empty())
        return;
    Battery* battery = _batteries.back().Get();
    // The entry leaves the stack even if its battery is gone, so a lost battery cannot block those
    // below it.
    _batteries.pop_back();
    if (battery) {
        // Otherwise the pick-up flight would compete with the move to the target.
        battery->PickUpTween.Kill();
        Transform& t = battery->GetTransform();
        t.SetParent(nullptr, true);
        Tweens::Move(t, targetPosition, _flyTime).OnComplete([battery] {
            battery->GetGameObject().SetActive(false);
            battery->IsActive = false;
        });
        int x = Random::Range(0, 91);
        int y = Random::Range(0, 91);
        int z = Random::Range(0, 91);
        Tweens::LocalRotate(
            t, Math::Euler({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}), _flyTime);
    }
    // Back to the exact origin, so the next pick-up starts a fresh first column.
    if (_batteries.empty()) {
        _currentStackPos = Math::ZERO;
        return;
    }
    Battery* first = _batteries.front().Get();
    float cell = first ? first->BoundsSize().y : 0.0f;
    int n = BatteryCount();
    // The remainder gives the place in the column and the quotient the column: 7 batteries left at
    // height 5 give 2 cells up and 1 cell back.
    _currentStackPos.y = static_cast<float>(n % _heightCount) * cell;
    _currentStackPos.z = -static_cast<float>(n / _heightCount) * cell;
}

void Inventory::HideInventory() {
    // StackAnchor is not used here because its fallback is the character, which would then be
    // hidden along with the stack.
    if (Transform* anchor = _stackStartPoint.Get())
        anchor->GetGameObject().SetActive(false);
}

}  // namespace Characters::Player
