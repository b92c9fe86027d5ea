#pragma once
/// The feel of a pushable item: how it lands after a spawn, rides along while held, slides after a
/// kick, falls off the platform (extra gravity, damped sideways speed) and takes the finishing splash.

#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"

namespace Items {

class Item;
class LineCaster;

class ItemPhysics : public Component {
    LK_COMPONENT(ItemPhysics)
public:
    void Awake() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

    /// The item's body; none while the item is held.
    Rigidbody* Rb() const { return _rb.Get(); }
    const std::vector<Ref<LineCaster>>& LineCasters() const { return _lineCasters; }
    bool WasHitted() const { return _wasHitted; }

    void ResetAllVelocity();
    float GetWeightSpeedDecreaser() const { return _weightSpeedDecreaser; }
    bool IsHitted() const { return _isHitVelocity; }
    void ResetHit() { _isHitVelocity = false; }
    bool IsFirstFloorColided() const { return _isFirstFloorColided; }
    void ResetData();
    void SetSplashForce(const Vector3& direction, float force);
    /// Lets go of the item and sets where the coming slide goes; `dir` zero aims at the wall behind
    /// the item as seen from `player`.
    void SetHit(const Vector3& player, const Vector3& dir);
    void StartHit() { _isHitVelocity = true; }
    bool IsFalling() const { return _isFalling; }
    /// Carried by the character (a child of it, without a body of its own).
    bool IsGrabbed() const { return _isGrabbed; }
    bool IsMovable() const { return _isMovableObject; }
    void SetMovable(bool movable) { _isMovableObject = movable; }
    void Grab(Transform& newParent);
    void ResetGrab();
    /// Aims every line caster of a held item; an upward component of the aim is dropped.
    void DrawLine(const Vector3& direction);
    void SetConstraintState(bool isFalling);

    /// Slide direction of the last kick.
    const Vector3& SlideDirection() const { return _dir; }

private:
    void SetHeldCollidersSolid(bool solid);
    bool CheckFall() const;
    void SetGravity();
    void SetHitMove();

    bool _isOnGravity = false;
    Ref<Rigidbody> _rb;
    std::vector<Ref<LineCaster>> _lineCasters;
    bool _wasHitted = false;
    bool _isMovableObject = false;
    float _fallMultiplier = 1.5f;
    float _horizontalInetriaDecreaser = 0.6f;
    LayerMask _wallLayerMask;
    float _velocitySpeed = 0;
    float _weightSpeedDecreaser = 1;
    float _deltaGrabHeight = 0.05f;
    Ref<FixedJoint> _fixedJoint;
    Ref<Item> _item;
    Ref<Transform> _defaultParent;
    /// The item's own solid colliders, made triggers while it is held and solid again when let go.
    std::vector<Ref<Collider>> _heldSolidColliders;
    Vector3 _velocityDecreaser{0, 0, 0};
    Vector3 _dir{0, 0, 0};
    float _pushMass = 1;
    float _defaultMass = 100;
    bool _isFalling = false;
    bool _isGrabbed = false;
    bool _isHitVelocity = false;
    bool _isFirstFloorColided = false;
};

}  // namespace Items
