#pragma once
/// The stack of batteries on the character's back: batteries fly into columns of slots when
/// collected and leave from the top, one at a time, when handed to the bear.

#include <vector>

#include "platform/action.h"
#include "platform/physics.h"
#include "platform/scene.h"

class Battery;

namespace Characters::Player {

class Inventory : public Component {
    LK_COMPONENT(Inventory)
public:
    /// Puts a scene object into the latest inventory's stack (a battery fallen into a reset zone
    /// uses it). Replaced by each new inventory; does nothing once that inventory is gone.
    static InlineFunction<void(GameObject&)> PickBattery;

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

    bool HasBatteries() const { return !_batteries.empty(); }
    /// The charge one battery gives (that of the battery picked first), 0 with an empty stack.
    int GetBatteryFillAmount() const;
    /// Sends the battery picked last to `targetPosition`; it returns to its pool on arrival.
    void TakeBattery(const Vector3& targetPosition);
    /// Hides the whole stack at once; the batteries stay in it.
    void HideInventory();
    /// Takes `other` into the stack if it is a battery not already there.
    void PickUpBattery(GameObject& other);

    int BatteryCount() const { return static_cast<int>(_batteries.size()); }
    Battery* BatteryAt(int index) const;
    /// Local position under the stack anchor of the next free slot.
    const Vector3& CurrentStackPos() const { return _currentStackPos; }

    /// Room kept in the stack so that collecting never grows it during play.
    static constexpr size_t RESERVED_SLOTS = 32;

private:
    Transform* StackAnchor();

    Ref<Transform> _stackStartPoint;
    float _flyTime = 1;
    int _heightCount = 5;
    std::vector<Ref<Battery>> _batteries;
    Vector3 _currentStackPos{0, 0, 0};
    bool _reportedMissingAnchor = false;
};

}  // namespace Characters::Player
