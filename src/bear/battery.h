#pragma once
/// A collectable charge cell: it drops onto the platform, stops dead where it first lands, and is
/// carried in the character's stack until it is handed to the bear.

#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/tween.h"

class Battery : public Component {
    LK_COMPONENT(Battery)
public:
    /// In play: set by the spawner when it takes the battery from its pool, cleared when the
    /// battery arrives at the bear. A pooled battery with the flag clear is free.
    bool IsActive = false;
    /// The flight into the stack slot; killed when the battery leaves the stack.
    Tween PickUpTween;

    void Awake() override;
    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

    /// Taken into the stack: no collisions, no simulation.
    void OnPickUp();
    /// Put back into the world under `parent` where it stands: colliders on, falling again.
    void ResetBattery(Transform* parent);
    int GetFillAmount() const { return _fillAmount; }
    const Vector3& BoundsSize() const { return _boundsSize; }
    bool IsFirstFloorCollided() const { return _isFirstFloorCollided; }

private:
    int _fillAmount = 0;
    bool _isFirstFloorCollided = false;
    Vector3 _boundsSize{0.3844f, 0.3844f, 0.3844f};
    Ref<Rigidbody> _rb;
    std::vector<Ref<Collider>> _colliders;
};
