#include "items/item_physics.h"

#include "flow/constants.h"
#include "items/item.h"
#include "items/line_caster.h"
#include "platform/time.h"

namespace Items {

LK_REGISTER_COMPONENT(Items::ItemPhysics, "ItemPhysics")
void ItemPhysics::Reflect(Reflector<ItemPhysics>& r) {
    r.Field("_isOnGravity", &ItemPhysics::_isOnGravity);
    r.Field("_isMovableObject", &ItemPhysics::_isMovableObject);
    r.Field("_fallMultiplier", &ItemPhysics::_fallMultiplier);
    r.Field("_horizontalInetriaDecreaser", &ItemPhysics::_horizontalInetriaDecreaser);
    r.Field("_wallLayerMask", &ItemPhysics::_wallLayerMask);
    r.Field("_velocitySpeed", &ItemPhysics::_velocitySpeed);
    r.Field("_weightSpeedDecreaser", &ItemPhysics::_weightSpeedDecreaser);
    r.Field("_deltaGrabHeight", &ItemPhysics::_deltaGrabHeight);
    r.Field("_pushMass", &ItemPhysics::_pushMass);
    r.Field("_defaultMass", &ItemPhysics::_defaultMass);
}

void ItemPhysics::Awake() {
    _item = GetComponent<Item>();
    // Taken once from the frame the item is made in (not the physics step), so a fall gains the
    // same extra speed per step whatever the frame rate later is.
    // An item made while a scene loads, before its first frame, sees a frame time of 0; the physics
    // step stands in for it so that such an item still falls with the extra gravity.
    float frame = Time::DeltaTime() > 0 ? Time::DeltaTime() : Time::FixedDeltaTime();
    _velocityDecreaser = Math::UP * Physics::Gravity().y * _fallMultiplier * frame;
    _rb = GetComponent<Rigidbody>();
    _fixedJoint = GetComponent<FixedJoint>();
    std::vector<LineCaster*> casters;
    GetGameObject().GetComponentsInChildren<LineCaster>(casters);
    _lineCasters.assign(casters.begin(), casters.end());
}

bool ItemPhysics::CheckFall() const {
    Rigidbody* rb = _rb.Get();
    return (rb && rb->Velocity().y < -0.2f) || _isFalling;
}

void ItemPhysics::FixedUpdate() {
    if (CheckFall() && _isOnGravity && !_isGrabbed)
        SetGravity();
    if (_isHitVelocity && !CheckFall())
        SetHitMove();
}

void ItemPhysics::SetGravity() {
    Rigidbody* rb = _rb.Get();
    if (!rb)
        return;
    Vector3 v = rb->Velocity() + _velocityDecreaser;
    v.x *= _horizontalInetriaDecreaser;
    v.z *= _horizontalInetriaDecreaser;
    rb->SetVelocity(v);
    for (const Ref<LineCaster>& caster : _lineCasters) {
        if (caster)
            caster->ResetLineDraw();
    }
}

void ItemPhysics::SetHitMove() {
    _dir.y = 0;
    if (!_rb)
        _rb = GetComponent<Rigidbody>();
    if (Rigidbody* rb = _rb.Get())
        rb->SetVelocity(Math::Normalized(_dir) * _velocitySpeed);
}

void ItemPhysics::OnCollisionEnter(const Collision& collision) {
    if (!collision.gameObject)
        return;
    int layer = collision.gameObject->Layer();
    if (layer == Constants::Layers::STATIC_OBJECT || layer == Constants::Layers::DYNAMIC_OBJECT ||
        layer == Constants::Layers::BOT)
        _isHitVelocity = false;
    Rigidbody* rb = _rb.Get();
    if (layer == Constants::Layers::STATIC_OBJECT && !_isFirstFloorColided) {
        // A fresh item lands dead on its first floor contact and only then becomes heavy.
        if (rb) {
            rb->SetVelocity(Math::ZERO);
            rb->SetMass(_defaultMass);
        }
        _isFirstFloorColided = true;
    }
    if (layer == Constants::Layers::DYNAMIC_OBJECT && !_isFirstFloorColided && rb)
        rb->SetVelocity(Math::ZERO);
}

void ItemPhysics::ResetAllVelocity() {
    if (Rigidbody* rb = _rb.Get()) {
        rb->SetVelocity(Math::ZERO);
        rb->SetAngularVelocity(Math::ZERO);
    }
}

void ItemPhysics::ResetData() {
    _wasHitted = false;
    _isGrabbed = false;
    _isHitVelocity = false;
    _isFirstFloorColided = false;
    if (Rigidbody* rb = _rb.Get())
        rb->SetMass(_pushMass);
}

void ItemPhysics::Grab(Transform& newParent) {
    _isGrabbed = true;
    _isHitVelocity = false;
    Transform& self = GetTransform();
    _defaultParent = self.Parent();
    self.SetParent(&newParent, true);
    Vector3 local = self.LocalPosition();
    local.y += _deltaGrabHeight;
    self.SetLocalPosition(local);
    // Out of the world at once (the components themselves go at the end of the frame), so the held
    // item's colliders ride on the character's body from the next step on.
    if (FixedJoint* joint = _fixedJoint.Get()) {
        joint->SetEnabled(false);
        Destroy(joint);
    }
    _fixedJoint = nullptr;
    if (Rigidbody* rb = _rb.Get()) {
        rb->SetEnabled(false);
        Destroy(rb);
    }
    _rb = nullptr;
    SetHeldCollidersSolid(false);
    if (Item* item = _item.Get())
        item->ChangeMaterial(true);
}

void ItemPhysics::SetHeldCollidersSolid(bool solid) {
    // A held item rides on the character's body; solid, it would let a bot walking into it push the
    // character through a fence (a moved body pushes without limit), and wedge the character
    // against an item lying in its way. As triggers its colliders still meet the bots on the wall.
    if (!solid) {
        _heldSolidColliders.clear();
        std::vector<Collider*> colliders;
        GetGameObject().GetComponents<Collider>(colliders);
        for (Collider* collider : colliders) {
            if (collider->IsTrigger())
                continue;
            collider->SetIsTrigger(true);
            _heldSolidColliders.emplace_back(collider);
        }
        return;
    }
    for (const Ref<Collider>& ref : _heldSolidColliders) {
        if (Collider* collider = ref.Get())
            collider->SetIsTrigger(false);
    }
    _heldSolidColliders.clear();
}

void ItemPhysics::ResetGrab() {
    if (FixedJoint* joint = _fixedJoint.Get()) {
        joint->SetConnectedBody(nullptr);
        joint->SetBreakForce(0);
    }
    if (!_rb)
        _rb = GetGameObject().AddComponent<Rigidbody>();
    if (Rigidbody* rb = _rb.Get())
        rb->SetMass(_defaultMass);
    GetTransform().SetParent(_defaultParent.Get(), true);
    SetHeldCollidersSolid(true);
    _isGrabbed = false;
    if (Item* item = _item.Get())
        item->ChangeMaterial(false);
}

void ItemPhysics::SetHit(const Vector3& player, const Vector3& dir) {
    ResetGrab();
    _wasHitted = true;
    Vector3 position = GetTransform().Position();
    RaycastHit hit;
    // The ray's outcome is not tested: with no wall within reach the point stays zero and the slide
    // heads for the world origin.
    Physics::Raycast(position, position - player, hit, 100, _wallLayerMask);
    _dir = hit.point - position;
    if (!Math::IsZero(dir))
        _dir = dir;
}

void ItemPhysics::SetSplashForce(const Vector3& direction, float force) {
    ResetGrab();
    _isHitVelocity = false;
    _wasHitted = false;
    if (Rigidbody* rb = _rb.Get())
        rb->AddForce(Math::Normalized(direction) * force * rb->Mass(), ForceMode::Force);
}

void ItemPhysics::SetConstraintState(bool isFalling) {
    _isFalling = isFalling;
    Rigidbody* rb = _rb.Get();
    if (!rb)
        return;
    RigidbodyConstraints wanted = RigidbodyConstraints::FreezeRotation;
    if (isFalling) {
        if (Item* item = _item.Get())
            item->ActivateChilds();
        // Free to tumble about the horizontal axes while it drops.
        wanted = RigidbodyConstraints::FreezeRotationY;
    }
    if (_isGrabbed)
        wanted = RigidbodyConstraints::None;
    if (rb->Constraints() != wanted)
        rb->SetConstraints(wanted);
}

void ItemPhysics::DrawLine(const Vector3& direction) {
    if (_lineCasters.empty() || !_isGrabbed)
        return;
    Vector3 flat{direction.x, std::min(direction.y, 0.0f), direction.z};
    for (const Ref<LineCaster>& caster : _lineCasters) {
        if (caster)
            caster->StartDraw(flat);
    }
}

}  // namespace Items
