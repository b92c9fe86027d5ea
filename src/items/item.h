#pragma once
/// Identity and scoring side of a pushable item: its kind id for the spawner, the reset when it is
/// spawned, the material shown while held, bot kills, breaking, and leaving play in the reset zone.

#include <memory>
#include <vector>

#include "platform/fracture.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/tween.h"

class TutorialItem;

namespace Items {

class ExplodeItem;
class ItemPhysics;
class ItemWithChilds;
class LineCaster;

class Item : public Component {
    LK_COMPONENT(Item)
public:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;

    /// In play (taken from the pool); cleared when the item goes out of play.
    bool IsActive = false;
    /// Has a breakable body.
    bool IsFracturable = false;
    /// Its breakable body has been shattered; the spawner never takes it again.
    bool IsUsedOnce = false;

    int GetId() const { return _id; }
    /// Puts the item into play where the spawner placed it: fresh physics, hidden aim lines, and a
    /// grow-in from zero scale.
    void ResetItem();
    void ChangeMaterial(bool isGrabed);
    /// Lets a composite item come apart once it has touched the floor.
    void ActivateChilds();

    int CurrentAllowedHits() const { return _currentAllowedHits; }
    const Vector3& SpawnPosition() const { return _spawnPosition; }

private:
    void InitComponents();
    void TurnOnChildObjects(Collider& other);
    void CheckBotDeath(Collider& other);
    /// The item's hits are used up: it loses its colliders and, if breakable, shatters.
    void Break();
    Routine DelayUnActivate();
    /// Back to the pool: out of play and its scene object switched off.
    void LeavePlay();
    bool HasTutorialItem() const { return static_cast<bool>(_tutorialItem); }
    /// The tutorial item that has not yet knocked a bot off goes back to its spawn point.
    void ReturnToSpawn();
    bool HasExplodeItem() const { return static_cast<bool>(_explodeItem); }
    bool HasItemWithChilds() const { return static_cast<bool>(_itemWithChilds); }

    int _id = 0;
    Ref<TutorialItem> _tutorialItem;
    std::shared_ptr<Material> _grabMaterial;
    int _countOfHits = 1;
    Vector3 _startRotation{0, 0, 0};
    Vector3 _spawnPosition{0, 0, 0};
    Ref<ExplodeItem> _explodeItem;
    Ref<MeshRenderer> _meshRenderer;
    std::shared_ptr<Material> _defaultMaterial;
    std::vector<Ref<Collider>> _colliders;
    Ref<BreakableBody> _fractureBody;
    Ref<ItemWithChilds> _itemWithChilds;
    Vector3 _defaultScale{1, 1, 1};
    Vector3 _defaultRotation{0, 0, 0};
    Ref<ItemPhysics> _itemPhysics;
    std::vector<Ref<LineCaster>> _lineCasters;
    float _resetScaleTime = 0.3f;
    bool _isFirstFloorColided = false;
    int _currentAllowedHits = 0;
    /// A plain item whose hits are used up has no colliders left, so no trigger tells it that it
    /// reached the reset zone: it watches for crossing the zone itself on its way down.
    bool _isFallingThrough = false;
    Vector3 _lastPosition{0, 0, 0};
    Tween _scaleTween;
};

}  // namespace Items
