/*
 * Records the rest pose of an item's part bodies and switches the parts between inert and
 * simulated. Start takes the local poses and colliders, ActivateChilds lets the parts fall, and
 * ResetChilds puts them back and makes them inert again through DeactivateChilds. The position,
 * rotation and collider lists share the index order of _childsRbs, and a reset may come before
 * Start has filled them.
 */
#include "items/item_with_childs.h"

#include <string>

#include "platform/log.h"

namespace Items {

LK_REGISTER_COMPONENT(Items::ItemWithChilds, "ItemWithChilds")
void ItemWithChilds::Reflect(Reflector<ItemWithChilds>& r) {
    r.Field("_childsRbs", &ItemWithChilds::_childsRbs);
}

void ItemWithChilds::Awake() {
    _childsPositions.clear();
    _childsRotations.clear();
    _childsColliders.clear();
    // Just reserves room: the lists stay empty until Start, and ResetChilds reads an empty
    // position list as "not recorded yet".
    _childsPositions.reserve(_childsRbs.size());
    _childsRotations.reserve(_childsRbs.size());
    _childsColliders.reserve(_childsRbs.size());
}

void ItemWithChilds::Start() {
    // A reset before this frame may have filled the colliders already; the positions are taken now
    // in either case, so both lists are rebuilt in part order.
    _childsPositions.clear();
    _childsRotations.clear();
    _childsColliders.clear();
    for (const Ref<Rigidbody>& ref : _childsRbs) {
        Rigidbody* body = ref.Get();
        if (!body) {
            Log::Warn("ItemWithChilds on '" + GetGameObject().Name() +
                      "': a part body in _childsRbs is missing");
            // Placeholders keep the lists in step with _childsRbs. Without them, a missing body at
            // index 1 would give part 2's pose to the wrong index, and ResetChilds would misplace
            // the parts after it.
            _childsPositions.push_back(Math::ZERO);
            _childsRotations.push_back(Math::IDENTITY);
            _childsColliders.push_back(Ref<Collider>());
            continue;
        }
        _childsPositions.push_back(body->GetTransform().LocalPosition());
        _childsRotations.push_back(body->GetTransform().LocalRotation());
        Collider* collider = body->GetGameObject().GetComponent<Collider>();
        _childsColliders.push_back(Ref<Collider>(collider));
        // Start sets just the kinematic and trigger flags. Gravity and the colliders' enabled
        // state stay as they were, so colliders switched off by an earlier reset remain off.
        body->SetIsKinematic(true);
        if (collider)
            collider->SetIsTrigger(true);
    }
}

void ItemWithChilds::ResetChilds() {
    _isChildsActivated = false;
    // Before Start there is no recorded pose, so the parts are left where they are and are just
    // made inert below.
    if (!_childsPositions.empty()) {
        for (size_t i = 0; i < _childsRbs.size() && i < _childsPositions.size(); ++i) {
            Rigidbody* body = _childsRbs[i].Get();
            if (!body)
                continue;
            // The poses are local, so the parts return to their places relative to their parent,
            // wherever the item now stands.
            body->GetTransform().SetLocalPosition(_childsPositions[i]);
            if (i < _childsRotations.size())
                body->GetTransform().SetLocalRotation(_childsRotations[i]);
            body->SetAngularVelocity(Math::ZERO);
            // Undoes DisableChilds, which switches the part objects off.
            body->GetGameObject().SetActive(true);
            body->SetVelocity(Math::ZERO);
        }
    }
    DeactivateChilds();
}

void ItemWithChilds::DeactivateChilds() {
    for (const Ref<Rigidbody>& ref : _childsRbs) {
        if (Rigidbody* body = ref.Get()) {
            body->SetIsKinematic(true);
            body->SetUseGravity(false);
        }
    }
    if (_childsColliders.empty()) {
        // Reset before the first frame: the parts' capsules stand in until Start records them.
        for (const Ref<Rigidbody>& ref : _childsRbs) {
            Rigidbody* body = ref.Get();
            CapsuleCollider* capsule = body ? body->GetGameObject().GetComponent<CapsuleCollider>() : nullptr;
            // A part without a body or capsule still gets an empty entry, keeping one entry per
            // part. Start later replaces this list with whatever collider type each part has.
            _childsColliders.push_back(Ref<Collider>(capsule));
        }
    }
    for (const Ref<Collider>& ref : _childsColliders) {
        if (Collider* collider = ref.Get()) {
            collider->SetEnabled(false);
            collider->SetIsTrigger(true);
        }
    }
}

void ItemWithChilds::ActivateChilds() {
    // The flag makes repeated calls harmless: a second one would set the velocity of falling parts
    // back to zero. ResetChilds clears it.
    if (_isChildsActivated)
        return;
    _isChildsActivated = true;
    for (const Ref<Rigidbody>& ref : _childsRbs) {
        if (Rigidbody* body = ref.Get()) {
            body->SetIsKinematic(false);
            body->SetUseGravity(true);
            body->SetVelocity(Math::ZERO);
        }
    }
    for (const Ref<Collider>& ref : _childsColliders) {
        if (Collider* collider = ref.Get()) {
            // Reverses both settings of DeactivateChilds; a collider that is enabled but still a
            // trigger would not hold the part up on the floor.
            collider->SetEnabled(true);
            collider->SetIsTrigger(false);
        }
    }
}

// Leaves the activated flag, the bodies' physics settings and the colliders alone; ResetChilds is
// what brings the parts back.
void ItemWithChilds::DisableChilds() {
    for (const Ref<Rigidbody>& ref : _childsRbs) {
        if (Rigidbody* body = ref.Get())
            body->GetGameObject().SetActive(false);
    }
}

}  // namespace Items
