// PhysicsWorld's colliders: each one is a child of its body's compound shape or a collision object
// of its own (static, trigger or mesh), and follows its transform and its parents.

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/physics/collider_shapes.h"
#include "engine/physics/physics_helpers.h"
#include "engine/physics/physics_world.h"

namespace physics_detail {
namespace {

// Folds the addresses of the parents, nearest first and without t itself, into one number, so a
// new parent at any height shows up as a different hash. Moving a parent does not change it, and a
// root object gives the bare start value.
uint64_t ChainHash(const Transform& t) {
    uint64_t hash = 1469598103934665603ull;
    for (const Transform* p = t.Parent(); p; p = p->Parent()) {
        hash ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        hash *= 1099511628211ull;
    }
    return hash;
}

// Wakes every body whose bounds touch the box, so nothing sleeps on a support that went away. The
// broadphase tree finds them by its padded bounds, which depend on how the bodies were moved; the
// bounds they have now decide.
struct WakeCallback final : btBroadphaseAabbCallback {
    WakeCallback(const btVector3& boxMin, const btVector3& boxMax) : min(boxMin), max(boxMax) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == KIND_BODY &&
            TestAabbAgainstAabb2(min, max, proxy->m_aabbMin, proxy->m_aabbMax))
            object->activate(true);
        return true;
    }
    btVector3 min, max;
};

}  // namespace

// Creates the state on first use; after that the link inside the collider is the lookup. The list
// owns states through unique_ptr, so the raw pointers held by links, user pointers and body lists
// stay valid when the list grows or is reordered.
ColliderState& PhysicsWorld::StateOf(Collider& collider) {
    ColliderState*& link = Access::State(collider);
    if (link)
        return *link;
    auto state = std::make_unique<ColliderState>();
    state->component = &collider;
    state->transform = &collider.GetTransform();
    state->id = _nextColliderId++;
    link = state.get();
    _colliderStates.push_back(std::move(state));
    return *link;
}

// The search starts at the collider's own object and passes over bodies that are not registered.
// UnregisterBody depends on this: it clears the flag first, so its colliders find the next body
// up, or nullptr, which makes them static.
BodyState* PhysicsWorld::FindOwner(const Collider& collider) const {
    for (const Transform* t = &collider.GetTransform(); t; t = t->Parent()) {
        Rigidbody* rb = t->GetGameObject().GetComponent<Rigidbody>();
        if (rb) {
            BodyState* state = Access::State(*rb);
            if (state && state->registered)
                return state;
        }
    }
    return nullptr;
}

// The pose carries position and rotation only; scale goes into the shape through BuildShape and
// SizeShape.
btTransform PhysicsWorld::ColliderWorld(const ColliderState& state) const {
    const Transform& t = *state.transform;
    return ToBt(t.TransformPoint(state.component->Center()), t.Rotation());
}

// Needs state.body. The offset is taken from the body's Transform, not from the Bullet body, so a
// move not yet pushed to Bullet does not distort it. With no rotation, a body at x = 10 and a
// collider at x = 12 give 2.
btTransform PhysicsWorld::LocalToBody(const ColliderState& state) const {
    const Transform& bodyTransform = *state.body->transform;
    btTransform bodyWorld = ToBt(bodyTransform.Position(), bodyTransform.Rotation());
    return bodyWorld.inverse() * ColliderWorld(state);
}

void PhysicsWorld::RegisterCollider(Collider& collider) {
    ColliderState& state = StateOf(collider);
    if (state.registered)
        return;
    state.registered = true;
    state.serial = _nextSerial++;
    state.listIndex = _colliders.size();
    _colliders.push_back(&state);
    Vector3 scale = collider.GetTransform().LossyScale();
    // A shape kept from an earlier registration is reused if its scale still fits. ColliderChanged
    // zeroes appliedScale on an unregistered collider so that the comparison here fails and the
    // new size is applied.
    if (!state.shape) {
        BuildShape(state, scale);
    } else if (scale != state.appliedScale && !SizeShape(state, scale)) {
        BuildShape(state, scale);
    }
    Attach(state, FindOwner(collider));
}

void PhysicsWorld::UnregisterCollider(Collider& collider) {
    ColliderState* state = Access::State(collider);
    if (!state || !state->registered)
        return;
    // Shape and state survive this, ready for the next RegisterCollider; only ReleaseCollider
    // drops them.
    Detach(*state);
    state->registered = false;
    SwapRemove(_colliders, state);
    _contacts.Forget(*state);
}

void PhysicsWorld::ReleaseCollider(Collider& collider) {
    UnregisterCollider(collider);
    if (!Access::State(collider))
        return;
    // Frees the shape and the collision object, which Bullet knows by raw pointer, so the collider
    // must already be unregistered.
    EraseState(_colliderStates, Access::State(collider));
}

// Expects a detached state. It records the trigger flag, parent hash and versions that Reattach
// and SyncCollider later compare against to see whether anything changed.
void PhysicsWorld::Attach(ColliderState& state, BodyState* owner) {
    NearRulesChanged();
    Collider& collider = *state.component;
    Transform& t = collider.GetTransform();
    state.body = owner;
    state.trigger = collider.IsTrigger();
    state.chainHash = ChainHash(t);
    state.chainCheckedAt = GameObject::StructureVersion();
    state.seenVersion = t.WorldVersion();
    // This list takes colliders of every role, so UnregisterBody and ReleaseBody also reach
    // triggers, meshes and colliders without a shape; children holds only those inside the
    // compound.
    if (owner)
        owner->attached.push_back(&state);
    if (!state.shape) {
        state.role = ColliderRole::None;
        return;
    }
    // A solid box under a body becomes a child. The same box as a trigger, a mesh, or a box
    // without a body gets its own object: Bullet's no-response flag applies to a whole object, so
    // a trigger inside the compound would switch off its solid siblings.
    if (owner && !state.trigger && collider.Shape() != ColliderShape::Mesh) {
        state.role = ColliderRole::Child;
        state.local = LocalToBody(state);
        // The index is read before either list grows: with two children present the new one gets 2
        // in both. The compound and the children list must keep the same order, since childIndex
        // addresses both.
        state.childIndex = static_cast<int>(owner->children.size());
        owner->compound->addChildShape(state.local, state.shape.get());
        owner->children.push_back(&state);
        UpdateBodyMass(*owner);
        if (owner->body->isInWorld()) {
            owner->body->activate(true);
            _world->updateSingleAabb(owner->body.get());
            if (owner->children.size() == 1)
                AddPairsOf(*owner->body);
        }
        return;
    }
    state.role = ColliderRole::Own;
    // The object outlives Detach and is reused, but its shape, flags and pose are set again each
    // time because the shape, the owner or the trigger flag may have changed.
    if (!state.object) {
        state.object = std::make_unique<btCollisionObject>();
        state.object->setUserPointer(&state);
        state.object->setUserIndex(KIND_COLLIDER);
    }
    btCollisionObject& object = *state.object;
    object.setCollisionShape(state.shape.get());
    int flags = owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (state.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object.setCollisionFlags(flags);
    btTransform pose = ColliderWorld(state);
    object.setWorldTransform(pose);
    object.setInterpolationWorldTransform(pose);
    object.setFriction(collider.Friction());
    object.setRestitution(collider.Bounciness());
    // Shapes riding on a body stay awake so they meet sleeping static ones; static ones sleep.
    object.forceActivationState(owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    _world->addCollisionObject(&object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

// Takes the collider out of Bullet but leaves its registration, shape and object alone. For role
// None only the body's attached list needs cleaning.
void PhysicsWorld::Detach(ColliderState& state) {
    NearRulesChanged();
    BodyState* owner = state.body;
    if (state.role == ColliderRole::Child && owner) {
        int index = state.childIndex;
        // Bullet moves the last child into the freed slot; the mirror list does the same.
        owner->compound->removeChildShapeByIndex(index);
        // Removing index 0 from A, B, C leaves C, B, with C's index now 0. If the removed child is
        // itself the last, it briefly gets its own index back and is reset to -1 below.
        ColliderState* last = owner->children.back();
        owner->children[static_cast<size_t>(index)] = last;
        last->childIndex = index;
        owner->children.pop_back();
        // Removal by index does not shrink the compound's bounds. Inertia and the broadphase box
        // are both derived from them, so this comes before those updates.
        owner->compound->recalculateLocalAabb();
        UpdateBodyMass(*owner);
        if (owner->body->isInWorld()) {
            owner->body->activate(true);
            _world->updateSingleAabb(owner->body.get());
        }
    } else if (state.role == ColliderRole::Own) {
        // Must run before the removal, while the object still has the pose that bodies may be
        // resting on.
        if (!owner)
            WakeAround(*state.object);
        ForgetStaleBounds(*state.object);
        _world->removeCollisionObject(state.object.get());
    }
    if (owner) {
        // This edits the list while UnregisterBody is reattaching its colliders, which is why that
        // loop walks a copy.
        auto& list = owner->attached;
        list.erase(std::remove(list.begin(), list.end(), &state), list.end());
    }
    state.body = nullptr;
    state.role = ColliderRole::None;
    state.childIndex = -1;
}

void PhysicsWorld::Reattach(ColliderState& state) {
    BodyState* owner = FindOwner(*state.component);
    Transform& t = state.component->GetTransform();
    if (owner == state.body && state.component->IsTrigger() == state.trigger &&
        state.role != ColliderRole::None) {
        // Owner and role still hold, so the new parent chain is accepted here first; otherwise
        // SyncCollider would see a different hash and detach for nothing.
        state.chainHash = ChainHash(t);
        state.chainCheckedAt = GameObject::StructureVersion();
        SyncCollider(state);
        return;
    }
    Detach(state);
    Attach(state, owner);
}

void PhysicsWorld::ReattachSubtree(Rigidbody& rb) {
    _scratchColliders.clear();
    rb.GetGameObject().GetComponentsInChildren<Collider>(_scratchColliders);
    for (size_t i = 0; i < _scratchColliders.size(); ++i) {
        ColliderState* state = Access::State(*_scratchColliders[i]);
        // Colliders under a nested registered body turn up here too, but FindOwner still gives
        // them the nearer body.
        if (state && state->registered)
            Reattach(*state);
    }
}

// Checks parents first, then scale, then pose, because a change in the earlier ones may replace
// the attachment that the later ones update.
void PhysicsWorld::SyncCollider(ColliderState& state) {
    Transform& t = *state.transform;
    // Every change of a parent moves the structure version: while it stays, so does the chain.
    uint64_t structure = GameObject::StructureVersion();
    if (structure != state.chainCheckedAt) {
        if (ChainHash(t) != state.chainHash) {
            // Re-parented: the collider may belong to another body now, and its new parents may
            // scale it otherwise.
            Detach(state);
            Vector3 scale = t.LossyScale();
            if (scale != state.appliedScale && !SizeShape(state, scale))
                BuildShape(state, scale);
            Attach(state, FindOwner(*state.component));
            return;
        }
        // The structure changed elsewhere; remembering the version avoids hashing again until the
        // next change.
        state.chainCheckedAt = structure;
    }
    Vector3 scale = t.LossyScale();
    bool scaled = scale != state.appliedScale;
    // SizeShape is tried only when the scale differs, and false means the shape cannot be adapted
    // in place.
    if (scaled && !SizeShape(state, scale)) {
        RebuildShape(state);
        return;
    }
    if (state.role == ColliderRole::Child) {
        btTransform local = LocalToBody(state);
        // When body and collider move together the offset stays the same and nothing is done. A
        // new scale goes through regardless, since it changes the bounds even at an equal offset.
        if (scaled || !SamePose(local, state.local)) {
            state.local = local;
            state.body->compound->updateChildTransform(state.childIndex, local, true);
            if (scaled)
                UpdateBodyMass(*state.body);
            if (state.body->body->isInWorld()) {
                state.body->body->activate(true);
                UpdateBounds(*state.body->body);
            }
        }
    } else if (state.role == ColliderRole::Own) {
        // Woken twice: here at the old pose for bodies that lose their support, and after the move
        // for bodies the collider now reaches.
        if (!state.body)
            WakeAround(*state.object);
        btTransform pose = ColliderWorld(state);
        state.object->setWorldTransform(pose);
        UpdateBounds(*state.object);
        if (!state.body)
            WakeAround(*state.object);
    }
    // The early returns above skip this line because Attach stores the version itself.
    state.seenVersion = t.WorldVersion();
}

// Uses the object's current pose. The margin catches bodies resting with a small gap: with the top
// at y = 1, a body whose bounds start at 1.03 still lies within 1.05.
void PhysicsWorld::WakeAround(const btCollisionObject& object) {
    btVector3 min, max;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
    btVector3 margin(0.05f, 0.05f, 0.05f);
    WakeCallback callback(min - margin, max + margin);
    _broadphase->aabbTest(callback.min, callback.max, callback);
}

void PhysicsWorld::RebuildShape(ColliderState& state) {
    // Detaching comes first so that neither the compound nor the world still points to the old
    // shape when it is replaced.
    Detach(state);
    BuildShape(state, state.component->GetTransform().LossyScale());
    Attach(state, FindOwner(*state.component));
}

void PhysicsWorld::ColliderChanged(Collider& collider, bool rebuild) {
    ColliderState* state = Access::State(collider);
    if (!state)
        return;
    if (!state->registered) {
        if (rebuild)
            state->shape.reset();          // rebuilt when it comes back
        state->appliedScale = Vector3(0);  // resized when it comes back
        return;
    }
    if (rebuild || !SizeShape(*state, collider.GetTransform().LossyScale())) {
        RebuildShape(*state);
        return;
    }
    // The trigger flag decides between child and own object and sets the response flag, so a
    // switch needs a full reattachment.
    if (collider.IsTrigger() != state->trigger) {
        Detach(*state);
        Attach(*state, FindOwner(collider));
        return;
    }
    // Same role, new size or centre: the shape was resized in place; move it and refresh bounds.
    if (state->role == ColliderRole::Child) {
        BodyState& body = *state->body;
        state->local = LocalToBody(*state);
        body.compound->updateChildTransform(state->childIndex, state->local, true);
        UpdateBodyMass(body);
        if (body.body->isInWorld()) {
            body.body->activate(true);
            _world->updateSingleAabb(body.body.get());
        }
    } else if (state->role == ColliderRole::Own) {
        state->object->setWorldTransform(ColliderWorld(*state));
        _world->updateSingleAabb(state->object.get());
    }
}

void PhysicsWorld::MaterialChanged(Collider& collider) {
    ColliderState* state = Access::State(collider);
    if (!state)
        return;
    if (state->role == ColliderRole::Own) {
        state->object->setFriction(collider.Friction());
        state->object->setRestitution(collider.Bounciness());
    } else if (state->role == ColliderRole::Child) {
        // A compound body has one friction and one restitution, which UpdateBodyMass takes from
        // its first child.
        UpdateBodyMass(*state->body);
    }
}

void PhysicsWorld::FlushExitsOf(Collider& collider) {
    _contacts.FlushPendingFor(collider);
}
}  // namespace physics_detail
