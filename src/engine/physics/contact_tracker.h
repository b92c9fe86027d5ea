#pragma once
/// Turns Bullet's contact manifolds into the contact hooks. After each step it lists the collider
/// pairs that touch (a manifold point at distance <= 0), compares them with the previous step's
/// and dispatches collision enters, trigger enters, stays and exits. Events are collected first
/// and dispatched after, holding Refs, so hooks may deactivate or destroy anything.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/physics/physics_state.h"

namespace physics_detail {

class PhysicsWorld;

class ContactTracker {
public:
    explicit ContactTracker(PhysicsWorld& world);

    /// Two colliders that touch without a Bullet manifold (trigger pairs tested by the world), the
    /// lower id first, with their pair's key.
    struct Touch {
        ColliderState* a = nullptr;
        ColliderState* b = nullptr;
        uint64_t key = 0;
    };
    /// Made while both colliders are at hand, so that Collect need not look at them again.
    static Touch TouchOf(ColliderState& x, ColliderState& y) {
        Touch touch;
        touch.a = x.id < y.id ? &x : &y;
        touch.b = touch.a == &x ? &y : &x;
        touch.key = PairKey(*touch.a, *touch.b);
        return touch;
    }
    /// A pair's key: the lower id's collider first.
    static uint64_t PairKey(const ColliderState& a, const ColliderState& b) {
        return static_cast<uint64_t>(a.id) << 32 | b.id;
    }

    /// Reads the touching pairs after a step (Bullet's manifolds and the world's own trigger
    /// touches) and queues the step's events behind pending exits.
    void Collect(btDispatcher& dispatcher, const std::vector<Touch>& touches);
    /// Runs the queued events' hooks.
    void Dispatch();
    /// The collider leaves the world: its pairs end now, trigger pairs with an exit.
    void Forget(ColliderState& collider);
    /// Delivers at once the pending exits that involve this collider (it is being destroyed).
    void FlushPendingFor(const Collider& collider);
    void Clear();

private:
    enum class Kind : uint8_t { CollisionEnter, TriggerEnter, TriggerStay, TriggerExit };

    static constexpr uint64_t NOT_CHECKED = UINT64_MAX;  // no structure version is ever this

    struct Pair {
        uint64_t key = 0;
        ColliderState* a = nullptr;  // the lower id
        ColliderState* b = nullptr;
        const btPersistentManifold* manifold = nullptr;  // valid during Collect only
        // The colliders' references and serials, taken when the pair began touching and carried
        // along while it touches (a collider that leaves the world ends its pairs), so a step's
        // events need not look the colliders up again.
        Ref<Collider> refA;
        Ref<Collider> refB;
        uint32_t serialA = 0;
        uint32_t serialB = 0;
        // GameObject::StructureVersion() when it was last asked whether a stay of this pair reaches
        // an OnTriggerStay, and the answer; carried along like the references.
        uint64_t stayCheckedAt = NOT_CHECKED;
        bool stayHeard = true;
        bool trigger = false;
        bool aIsBody0 = true;
    };

    /// A touching pair's place in this step's list, for sorting by key.
    struct Order {
        uint64_t key = 0;
        uint32_t index = 0;
    };

    /// What a collision enter reports besides the two colliders.
    struct Contacts {
        int count = 0;
        std::array<ContactPoint, Collision::MAX_CONTACTS> points{};  // seen from a
        Vector3 relativeVelocity{0, 0, 0};                           // b's minus a's
    };

    struct Event {
        Kind kind = Kind::TriggerStay;
        bool cancelled = false;
        // A stay that reaches no OnTriggerStay while the structure version is still this one.
        uint64_t unheardAt = NOT_CHECKED;
        int contacts = -1;  // index in _contacts for a collision enter
        uint64_t key = 0;
        Ref<Collider> a;
        Ref<Collider> b;
        uint32_t serialA = 0;
        uint32_t serialB = 0;
    };

    /// Whether this step's touching pairs (in _order) are the kept ones, each as trigger or solid as
    /// before; it brings their manifold sides up to date.
    bool SamePairsAsBefore();
    /// A touching trigger pair's stay; `before` is the pair as kept from the last step.
    void AddStay(Pair& now, const Pair& before, uint64_t structure);
    Event MakeEvent(Kind kind, const Pair& pair) const;
    /// A new touching pair's event: trigger or collision enter, with the contacts of the latter.
    Event MakeEnter(Pair& pair);
    void CaptureContacts(Event& event, const Pair& pair);
    void Deliver(const Event& event);
    bool StillValid(const Event& event, Collider& a, Collider& b) const;
    bool CancelUndeliveredEnter(uint64_t key);

    PhysicsWorld& _world;
    std::vector<Pair> _previous;       // sorted by key: the pairs touching after the last step
    std::vector<Pair> _current;        // this step's, in the order found
    std::vector<uint64_t> _foundKeys;  // the keys of _order's pairs, in the order found
    std::vector<Order> _order;         // _current's keys and places, sorted
    std::vector<Pair> _sorted;         // this step's, sorted by key, each pair once
    std::vector<Contacts> _contacts;
    std::vector<Event> _events;
    std::vector<Event> _enters;
    std::vector<Event> _stays;
    std::vector<Event> _exits;
    std::vector<Event> _pendingExits;  // from colliders that left the world between steps
    std::vector<Event> _flushing;
    bool _dispatching = false;
    size_t _dispatchIndex = 0;
};

}  // namespace physics_detail
