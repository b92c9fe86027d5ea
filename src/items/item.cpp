/*
 * Carries an item from its spawn through its hits on bots to its removal. ResetItem restores the
 * hits, colliders and physics; after that trigger contacts drive everything: the reset zone takes
 * the item out or sends it back, and a bot contact may kill the bot and use up a hit. The last hit
 * leads to Break, which explodes the item, shatters it, or lets it fall until FixedUpdate sees it
 * cross the reset zone. The sliding and grabbing state lives in ItemPhysics, which is asked here
 * whether the item is sliding.
 */
#include "items/item.h"

#include "enemies/bone_component.h"
#include "enemies/bot_interaction_controller.h"
#include "flow/camera_shake.h"
#include "flow/constants.h"
#include "items/explode_item.h"
#include "items/item_physics.h"
#include "items/item_with_childs.h"
#include "items/line_caster.h"
#include "platform/audio.h"
#include "platform/vibration.h"
#include "tutorial/tutorial_item.h"

namespace Items {

LK_REGISTER_COMPONENT(Items::Item, "Item")
void Item::Reflect(Reflector<Item>& r) {
    r.Field("_id", &Item::_id);
    r.Field("_grabMaterial", &Item::_grabMaterial);
    r.Field("_countOfHits", &Item::_countOfHits);
    r.Field("_startRotation", &Item::_startRotation);
    r.Field("_resetScaleTime", &Item::_resetScaleTime);
}

void Item::Awake() {
    InitComponents();
    _defaultScale = GetTransform().LocalScale();
    _defaultRotation = _startRotation;
    // Break reverses these three settings when the item shatters.
    if (BreakableBody* fracture = _fractureBody.Get()) {
        fracture->Prepare();
        // Inert and whole until the item breaks: it rides along without taking part in the physics.
        if (Rigidbody* body = fracture->Body()) {
            body->SetIsKinematic(true);
            body->SetUseGravity(false);
        }
        if (Collider* collider = fracture->GetCollider())
            collider->SetIsTrigger(true);
    }
}

// Each of these components is optional, so the references may stay empty and are tested before
// use.
void Item::InitComponents() {
    _tutorialItem = GetComponent<TutorialItem>();
    _explodeItem = GetComponent<ExplodeItem>();
    if (MeshRenderer* renderer = GetGameObject().GetComponentInChildren<MeshRenderer>(true)) {
        _meshRenderer = renderer;
        // Remembered before any grab changes it, so that ChangeMaterial can put it back on
        // release.
        _defaultMaterial = renderer->SharedMaterial();
    }
    std::vector<Collider*> colliders;
    GetGameObject().GetComponents<Collider>(colliders);
    _colliders.assign(colliders.begin(), colliders.end());
    _fractureBody = GetGameObject().GetComponentInChildren<BreakableBody>(true);
    IsFracturable = static_cast<bool>(_fractureBody);
    _itemWithChilds = GetComponent<ItemWithChilds>();
    _itemPhysics = GetComponent<ItemPhysics>();
    std::vector<LineCaster*> casters;
    GetGameObject().GetComponentsInChildren<LineCaster>(casters);
    _lineCasters.assign(casters.begin(), casters.end());
}

void Item::Start() {
    _currentAllowedHits = _countOfHits;
}

void Item::ResetItem() {
    _currentAllowedHits = _countOfHits;
    _isFallingThrough = false;
    // Break switches these colliders off, so a reused item needs them on again to touch anything.
    for (const Ref<Collider>& collider : _colliders) {
        if (collider)
            collider->SetEnabled(true);
    }
    _isFirstFloorColided = false;
    for (const Ref<LineCaster>& caster : _lineCasters) {
        if (caster) {
            caster->EndDraw();
            caster->IsNeedReset = true;
        }
    }
    IsActive = true;
    if (ItemPhysics* physics = _itemPhysics.Get()) {
        physics->ResetAllVelocity();
        // Also clears the floor contact kept by ItemPhysics and sets the lighter push mass, so the
        // next floor contact stops the item and makes it heavy again.
        physics->ResetData();
    }
    Transform& self = GetTransform();
    self.SetLocalEulerAngles(_defaultRotation);
    // The caller must place the item before the reset, since the position found here is the one
    // ReturnToSpawn goes back to.
    _spawnPosition = self.Position();
    self.SetLocalScale(Math::ZERO);
    // A grow-in still running from an earlier reset would otherwise compete with the new one over
    // the scale.
    _scaleTween.Kill();
    _scaleTween = Tweens::Scale(self, _defaultScale, _resetScaleTime);
    if (ItemWithChilds* childs = _itemWithChilds.Get())
        childs->ResetChilds();
}

void Item::ChangeMaterial(bool isGrabed) {
    if (MeshRenderer* renderer = _meshRenderer.Get())
        renderer->SetMaterial(isGrabed ? _grabMaterial : _defaultMaterial);
}

void Item::ActivateChilds() {
    ItemWithChilds* childs = _itemWithChilds.Get();
    // ItemPhysics calls this whenever it sets the falling constraints, so the floor flag keeps a
    // freshly dropped item whole until it has landed once.
    if (childs && _isFirstFloorColided)
        childs->ActivateChilds();
}

void Item::OnTriggerEnter(Collider& other) {
    int layer = other.GetGameObject().Layer();
    if (layer == Constants::Layers::RESET_ZONE) {
        // An ordinary item leaves play here at once. A tutorial item does so only after
        // CheckBotDeath has marked a kill on it; until then it returns for another try.
        if (!HasTutorialItem() || _tutorialItem->IsHittedBot) {
            LeavePlay();
            return;
        }
        ReturnToSpawn();
    }
    TurnOnChildObjects(other);
    CheckBotDeath(other);
}

void Item::LeavePlay() {
    IsActive = false;
    GetGameObject().SetActive(false);
}

void Item::FixedUpdate() {
    if (!_isFallingThrough)
        return;
    Vector3 now = GetTransform().Position();
    Vector3 step = now - _lastPosition;
    _lastPosition = now;
    RaycastHit hit;
    // The ray covers the path of the last physics step, so a fast item cannot jump over a thin
    // zone: falling from height 2 to -1, it casts from 2 downwards over a length of 3. A zero step
    // gives no direction to cast in and is skipped. Trigger colliders are included in the query.
    if (!Math::IsZero(step) &&
        Physics::Raycast(now - step, step, hit, Math::Length(step),
                         LayerMask::Layer(Constants::Layers::RESET_ZONE), QueryTriggers::Collide))
        LeavePlay();
}

void Item::ReturnToSpawn() {
    // The kick's aim line would otherwise stay drawn from the crate at its spawn point.
    for (const Ref<LineCaster>& caster : _lineCasters) {
        if (caster) {
            caster->EndDraw();
            caster->ResetLineDraw();
            caster->IsNeedReset = true;
        }
    }
    // Unlike ResetItem, this leaves the remaining hits and the scale as they are, because the item
    // never left play.
    GetTransform().SetPosition(_spawnPosition);
    GetTransform().SetLocalEulerAngles(_startRotation);
    ItemPhysics* physics = _itemPhysics.Get();
    if (physics)
        physics->ResetAllVelocity();
    if (ItemWithChilds* childs = _itemWithChilds.Get())
        childs->ResetChilds();
    if (physics)
        physics->ResetData();
}

void Item::TurnOnChildObjects(Collider& other) {
    if (other.GetGameObject().Layer() == Constants::Layers::STATIC_OBJECT && HasItemWithChilds() &&
        !_isFirstFloorColided)
        _isFirstFloorColided = true;
}

void Item::CheckBotDeath(Collider& other) {
    // Once the hits are used up, further contacts kill no one until ResetItem refills them.
    if (_currentAllowedHits < 1 || other.GetGameObject().Layer() != Constants::Layers::BOT)
        return;
    // The bot's own collider, or one of its ragdoll bones.
    BotSystem::BotInteractionController* bot =
        other.GetGameObject().GetComponent<BotSystem::BotInteractionController>();
    if (!bot) {
        if (Ragdoll::BoneComponent* bone = other.GetGameObject().GetComponent<Ragdoll::BoneComponent>())
            bot = bone->BotInteractionController();
    }
    if (!bot || bot->IsDead())
        return;
    ItemPhysics* physics = _itemPhysics.Get();
    // Read before ResetHit below clears it. An item without ItemPhysics never counts as sliding.
    bool isSliding = physics && physics->IsHitted();
    // A bot on the platform dies only under a sliding item; one on the wall under any touch.
    if (!isSliding && bot->IsClimbed())
        return;
    // Ends the slide, so one kick kills at most one bot on the platform; the next one there needs
    // a new kick.
    if (physics)
        physics->ResetHit();
    Audio::Play(SoundEffect::ItemHitsBot);
    Vibration::Pulse(0.3f, 0.08f);
    CameraShake::Shake(0.12f, 0.25f);
    bot->Death(bot->IsClimbed());
    if (TutorialItem* marker = _tutorialItem.Get())
        marker->IsHittedBot = true;
    // With _countOfHits at 2, the first kill leaves 1 and the item plays on; the second leaves 0
    // and breaks it.
    _currentAllowedHits -= 1;
    if (_currentAllowedHits <= 0)
        Break();
}

void Item::Break() {
    for (const Ref<Collider>& collider : _colliders) {
        if (collider)
            collider->SetEnabled(false);
    }
    BreakableBody* fracture = _fractureBody.Get();
    // An explosive item never shatters, even if it has a breakable body; the explosion below is
    // its only ending.
    if (fracture && !HasExplodeItem()) {
        fracture->Shatter();
        if (Rigidbody* body = fracture->Body()) {
            body->SetIsKinematic(false);
            body->SetUseGravity(true);
        }
        if (Collider* collider = fracture->GetCollider())
            collider->SetIsTrigger(false);
        // Shattering is not undone by ResetItem, so the item is marked as spent.
        IsUsedOnce = true;
        StartRoutine(DelayUnActivate());
    }
    if (ExplodeItem* explode = _explodeItem.Get()) {
        // MakeExplode detaches the effect from the item first, so switching the item off right
        // after does not cut the explosion short.
        explode->MakeExplode();
        GetGameObject().SetActive(false);
    }
    if (!fracture && !HasExplodeItem()) {
        _isFallingThrough = true;
        // Gives the first ray in FixedUpdate its starting point; a position left from an earlier
        // fall would make it sweep across the level.
        _lastPosition = GetTransform().Position();
    }
}

// Leaves the pieces in view for three seconds, then switches off each fragment and the item
// itself.
Routine Item::DelayUnActivate() {
    co_await Wait(3);
    IsActive = false;
    if (BreakableBody* fracture = _fractureBody.Get()) {
        for (const Ref<GameObject>& piece : fracture->Fragments()) {
            if (GameObject* object = piece.Get())
                object->SetActive(false);
        }
    }
    GetGameObject().SetActive(false);
}

}  // namespace Items
