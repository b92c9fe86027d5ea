#include "engine/physics/contact_tracker.h"

#include <algorithm>
#include <bit>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"

namespace physics_detail {
namespace {

// Room for a pile of sixty bots at a landing point, whose bones touch each other in some 6,000
// pairs; beyond it the vectors grow once and keep the size. Pages a level never reaches are never
// touched, so the reserve costs nothing at start.
constexpr size_t RESERVED_PAIRS = 8192;

// Which components an event goes to: all of them (collision hooks), those with a trigger hook,
// or those with an OnTriggerStay. The others would run the empty default.
enum class Heard { All, Trigger, Stay };

template <Heard H>
bool HearsEvent(const TypeInfo& type) {
    if constexpr (H == Heard::Trigger)
        return type.hearsTriggers;
    if constexpr (H == Heard::Stay)
        return type.hearsTriggerStay;
    return true;
}

// Calls `call` on every active, enabled component of the object that hears the event, re-checking
// between hooks that the object is still there and not on its way out. Returns whether a hook ran
// (until one has, nothing can have been destroyed). A trigger event passes over components without
// its hook, theirs being the empty default: those of the list as it is now as the object's cache
// tells (`hooks`, when known), those that hooks add meanwhile by asking their type.
template <Heard H, class Fn>
bool SendToObject(GameObject& object, const TriggerHookCache* hooks, const Fn& call) {
    if (object.IsDestroying())
        return false;
    Ref<GameObject> ref(&object);
    bool called = false;
    // Calls the component's hook if it is active; false once the object is gone or going.
    auto visit = [&](size_t i) {
        Component* component = object.Components()[i].get();
        if (!component->IsActiveAndEnabled())
            return true;
        call(*component);
        called = true;
        return ref && !object.IsDestroying();
    };
    size_t next = 0;
    if (H != Heard::All && hooks) {
        uint64_t hearing = H == Heard::Stay ? hooks->StayMask(object) : hooks->HearingMask(object);
        next = std::min(object.Components().size(), TriggerHookCache::MASK_BITS);
        for (; hearing != 0; hearing &= hearing - 1) {
            if (!visit(static_cast<size_t>(std::countr_zero(hearing))))
                return true;
        }
    }
    for (size_t i = next; i < object.Components().size(); ++i) {
        if (!HearsEvent<H>(object.Components()[i]->GetType()))
            continue;
        if (!visit(i))
            return true;
    }
    return called;
}

// The receiver's own object, then the object of the body it belongs to when that is another one.
// Returns whether a hook ran. The caches of the collider's and the body's states are used while
// nothing has run (a hook may destroy the body, and its state with it).
template <Heard H, class Fn>
bool SendToSide(Collider& receiver, const Fn& call) {
    GameObject& own = receiver.GetGameObject();
    Rigidbody* rb = receiver.AttachedRigidbody();
    GameObject* body = rb && &rb->GetGameObject() != &own ? &rb->GetGameObject() : nullptr;
    const ColliderState* state = Access::State(receiver);
    const BodyState* bodyState = rb ? Access::State(*rb) : nullptr;
    Ref<GameObject> bodyRef(body);
    bool called = SendToObject<H>(own, state ? &state->hooks : nullptr, call);
    if (body && called) {
        body = bodyRef.Get();
        bodyState = nullptr;
    }
    if (body)
        called = SendToObject<H>(*body, bodyState ? &bodyState->hooks : nullptr, call) || called;
    return called;
}

// Whether a stay may reach a hook on the side of a registered collider: SendToSide<Heard::Stay>
// goes to the collider's object and its body's (the attached rigidbody of a registered collider),
// and before anything ran it finds the hooks their caches tell.
bool MayHearStay(const ColliderState& state) {
    const GameObject& own = state.component->GetGameObject();
    if (state.hooks.HearsStay(own))
        return true;
    if (!state.body)
        return false;
    const GameObject& body = state.body->component->GetGameObject();
    return &body != &own && state.body->hooks.HearsStay(body);
}

// The speed a side came in with: a dynamic body's before the step resolved the contact, a
// kinematic body's from its move in this step.
Vector3 ImpactVelocity(const ColliderState& state) {
    if (!state.body)
        return Math::ZERO;
    if (state.body->component->IsKinematic()) {
        OrderedDynamicsWorld::SettleVelocity(*state.body->body, state.body->kinematicMove);
        return FromBt(state.body->body->getLinearVelocity());
    }
    return FromBt(state.body->velocityBefore);
}

}  // namespace

ContactTracker::ContactTracker(PhysicsWorld& world) : _world(world) {
    _previous.reserve(RESERVED_PAIRS);
    _current.reserve(RESERVED_PAIRS);
    _foundKeys.reserve(RESERVED_PAIRS);
    _order.reserve(RESERVED_PAIRS);
    _sorted.reserve(RESERVED_PAIRS);
    _contacts.reserve(RESERVED_PAIRS / 4);
    _events.reserve(RESERVED_PAIRS);
    _enters.reserve(RESERVED_PAIRS / 4);
    _stays.reserve(RESERVED_PAIRS);
    _exits.reserve(RESERVED_PAIRS / 4);
    _pendingExits.reserve(RESERVED_PAIRS / 4);
    _flushing.reserve(RESERVED_PAIRS / 4);
}

void ContactTracker::Clear() {
    _previous.clear();
    _current.clear();
    _events.clear();
    _pendingExits.clear();
}

void ContactTracker::Collect(btDispatcher& dispatcher, const std::vector<Touch>& touches) {
    _current.clear();
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        int count = manifold->getNumContacts();
        int touching = -1;
        for (int p = 0; p < count; ++p) {
            if (manifold->getContactPoint(p).getDistance() <= 0) {
                touching = p;
                break;
            }
        }
        if (touching < 0)
            continue;
        const btManifoldPoint& point = manifold->getContactPoint(touching);
        ColliderState* first = _world.Resolve(manifold->getBody0(), point.m_index0);
        ColliderState* second = _world.Resolve(manifold->getBody1(), point.m_index1);
        if (!first || !second || first == second || !_world.ShouldCollide(*first, *second))
            continue;
        Pair pair;
        pair.aIsBody0 = first->id < second->id;
        pair.a = pair.aIsBody0 ? first : second;
        pair.b = pair.aIsBody0 ? second : first;
        pair.key = PairKey(*pair.a, *pair.b);
        pair.trigger = first->trigger || second->trigger;
        pair.manifold = manifold;
        _current.push_back(pair);
    }
    for (const Touch& touch : touches) {
        Pair pair;
        pair.a = touch.a;
        pair.b = touch.b;
        pair.key = touch.key;
        pair.trigger = true;
        _current.push_back(pair);
    }
    // Sorted by key, the first found of equal keys kept. Keys and places are sorted rather than
    // the pairs themselves, which are several times larger. Keys and places are all distinct, so
    // their order depends on nothing but the keys as found: when those are the last step's (the
    // same pairs touching, found in the same order), so is the order.
    bool sameAsLast = _current.size() == _foundKeys.size();
    for (size_t i = 0; sameAsLast && i < _current.size(); ++i)
        sameAsLast = _current[i].key == _foundKeys[i];
    if (!sameAsLast) {
        _foundKeys.clear();
        _order.clear();
        for (size_t i = 0; i < _current.size(); ++i) {
            _foundKeys.push_back(_current[i].key);
            _order.push_back({_current[i].key, static_cast<uint32_t>(i)});
        }
        std::sort(_order.begin(), _order.end(), [](const Order& x, const Order& y) {
            return x.key < y.key || (x.key == y.key && x.index < y.index);
        });
    }
    _contacts.clear();
    _enters.clear();
    _stays.clear();
    _exits.clear();
    uint64_t structure = GameObject::StructureVersion();
    if (SamePairsAsBefore()) {
        // Nothing began or ended: every trigger pair stays, and the kept list is already right.
        for (Pair& pair : _previous) {
            if (pair.trigger)
                AddStay(pair, pair, structure);
        }
    } else {
        _sorted.clear();
        for (const Order& order : _order) {
            if (_sorted.empty() || _sorted.back().key != order.key)
                _sorted.push_back(_current[order.index]);
        }

        // Merge the two sorted lists: new pairs enter, kept pairs stay, missing pairs exit. A pair that
        // switched between trigger and solid counts as a new pair.
        size_t i = 0, j = 0;
        while (i < _previous.size() || j < _sorted.size()) {
            if (j >= _sorted.size() || (i < _previous.size() && _previous[i].key < _sorted[j].key)) {
                if (_previous[i].trigger)
                    _exits.push_back(MakeEvent(Kind::TriggerExit, _previous[i]));
                ++i;
            } else if (i >= _previous.size() || _sorted[j].key < _previous[i].key) {
                _enters.push_back(MakeEnter(_sorted[j]));
                ++j;
            } else {
                const Pair& before = _previous[i];
                Pair& now = _sorted[j];
                if (before.trigger != now.trigger) {
                    if (before.trigger)
                        _exits.push_back(MakeEvent(Kind::TriggerExit, before));
                    _enters.push_back(MakeEnter(now));
                } else {
                    // The same two colliders (ids are never reused), still in the world.
                    now.refA = before.refA;
                    now.refB = before.refB;
                    now.serialA = before.serialA;
                    now.serialB = before.serialB;
                    if (now.trigger)
                        AddStay(now, before, structure);
                }
                ++i;
                ++j;
            }
        }
        for (Pair& pair : _sorted)
            pair.manifold = nullptr;
        _previous.swap(_sorted);
    }

    _events.clear();
    _events.insert(_events.end(), _pendingExits.begin(), _pendingExits.end());
    _pendingExits.clear();
    _events.insert(_events.end(), _enters.begin(), _enters.end());
    _events.insert(_events.end(), _stays.begin(), _stays.end());
    _events.insert(_events.end(), _exits.begin(), _exits.end());
}

bool ContactTracker::SamePairsAsBefore() {
    // _order holds this step's pairs sorted by key, the first found of equal keys first; the kept
    // list holds the last step's, one a key, sorted.
    size_t i = 0;
    for (const Order& order : _order) {
        if (i > 0 && _previous[i - 1].key == order.key)
            continue;  // found again: the first found counts
        const Pair& now = _current[order.index];
        if (i >= _previous.size() || _previous[i].key != order.key || _previous[i].trigger != now.trigger)
            return false;
        _previous[i].aIsBody0 = now.aIsBody0;
        ++i;
    }
    return i == _previous.size();
}

void ContactTracker::AddStay(Pair& now, const Pair& before, uint64_t structure) {
    // Whether anyone hears the stay changes only with the objects and components (see Dispatch):
    // asked again only when those changed since the last step.
    now.stayHeard =
        before.stayCheckedAt == structure ? before.stayHeard : MayHearStay(*now.a) || MayHearStay(*now.b);
    now.stayCheckedAt = structure;
    Event& stay = _stays.emplace_back(MakeEvent(Kind::TriggerStay, now));
    if (!now.stayHeard)
        stay.unheardAt = structure;
}

ContactTracker::Event ContactTracker::MakeEvent(Kind kind, const Pair& pair) const {
    Event event;
    event.kind = kind;
    event.key = pair.key;
    event.a = pair.refA;
    event.b = pair.refB;
    event.serialA = pair.serialA;
    event.serialB = pair.serialB;
    return event;
}

ContactTracker::Event ContactTracker::MakeEnter(Pair& pair) {
    pair.refA = pair.a->component;
    pair.refB = pair.b->component;
    pair.serialA = pair.a->serial;
    pair.serialB = pair.b->serial;
    Event event = MakeEvent(pair.trigger ? Kind::TriggerEnter : Kind::CollisionEnter, pair);
    if (!pair.trigger)
        CaptureContacts(event, pair);
    return event;
}

void ContactTracker::CaptureContacts(Event& event, const Pair& pair) {
    event.contacts = static_cast<int>(_contacts.size());
    Contacts& out = _contacts.emplace_back();
    const btPersistentManifold& manifold = *pair.manifold;
    for (int p = 0; p < manifold.getNumContacts() && out.count < Collision::MAX_CONTACTS; ++p) {
        const btManifoldPoint& point = manifold.getContactPoint(p);
        if (point.getDistance() > 0)
            continue;
        ContactPoint& contact = out.points[static_cast<size_t>(out.count++)];
        contact.point = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 toward body 0; `a` wants it from the other toward itself.
        Vector3 normal = FromBt(point.m_normalWorldOnB);
        contact.normal = pair.aIsBody0 ? normal : -normal;
        contact.separation = point.getDistance();
    }
    out.relativeVelocity = ImpactVelocity(*pair.b) - ImpactVelocity(*pair.a);
}

bool ContactTracker::StillValid(const Event& event, Collider& a, Collider& b) const {
    if (event.kind == Kind::TriggerExit)
        return true;
    const ColliderState* sa = Access::State(a);
    const ColliderState* sb = Access::State(b);
    return sa && sb && sa->registered && sb->registered && sa->serial == event.serialA &&
           sb->serial == event.serialB;
}

void ContactTracker::Deliver(const Event& event) {
    Collider* pa = event.a.Get();
    Collider* pb = event.b.Get();
    if (!pa || !pb || !StillValid(event, *pa, *pb))
        return;
    Collider& a = *pa;
    Collider& b = *pb;
    // Each side's hooks may destroy the other side: it is looked up again before its turn.
    auto trigger = [&]<Heard H>(void (Component::*hook)(Collider&)) {
        bool called = SendToSide<H>(a, [&](Component& c) { (c.*hook)(b); });
        if (!called || (event.a && event.b))
            SendToSide<H>(b, [&](Component& c) { (c.*hook)(a); });
    };
    switch (event.kind) {
        case Kind::CollisionEnter: {
            Collision seenByA;
            seenByA.thisCollider = &a;
            seenByA.collider = &b;
            seenByA.gameObject = &b.GetGameObject();
            seenByA.rigidbody = b.AttachedRigidbody();
            const Contacts& contacts = _contacts[static_cast<size_t>(event.contacts)];
            seenByA.relativeVelocity = contacts.relativeVelocity;
            seenByA.contactCount = contacts.count;
            seenByA.contacts = contacts.points;
            SendToSide<Heard::All>(a, [&](Component& c) { c.OnCollisionEnter(seenByA); });
            if (!event.a || !event.b)
                return;
            Collision seenByB = seenByA;
            seenByB.thisCollider = &b;
            seenByB.collider = &a;
            seenByB.gameObject = &a.GetGameObject();
            seenByB.rigidbody = a.AttachedRigidbody();
            seenByB.relativeVelocity = -seenByA.relativeVelocity;
            for (int i = 0; i < seenByB.contactCount; ++i) {
                seenByB.contacts[static_cast<size_t>(i)].normal =
                    -seenByB.contacts[static_cast<size_t>(i)].normal;
            }
            SendToSide<Heard::All>(b, [&](Component& c) { c.OnCollisionEnter(seenByB); });
            return;
        }
        case Kind::TriggerEnter:
            trigger.operator()<Heard::Trigger>(&Component::OnTriggerEnter);
            return;
        case Kind::TriggerStay:
            // Most trigger listeners only want enters and exits: a stay that reaches no
            // OnTriggerStay on either side would run nothing but empty defaults. StillValid saw
            // both colliders registered.
            if (!MayHearStay(*Access::State(a)) && !MayHearStay(*Access::State(b)))
                return;
            trigger.operator()<Heard::Stay>(&Component::OnTriggerStay);
            return;
        case Kind::TriggerExit:
            trigger.operator()<Heard::Trigger>(&Component::OnTriggerExit);
            return;
    }
}

void ContactTracker::Dispatch() {
    _dispatching = true;
    // Hooks may append exits (a collider disabled mid-dispatch); those run in this same pass.
    for (_dispatchIndex = 0; _dispatchIndex < _events.size(); ++_dispatchIndex) {
        if (_events[_dispatchIndex].cancelled)
            continue;
        // A stay found unheard at Collect, with no object or component made, deleted, moved in the
        // hierarchy or switched on or off since (by the hooks run so far), would reach no hook:
        // Deliver would find the same. Once anything changed, Deliver asks again.
        if (_events[_dispatchIndex].unheardAt == GameObject::StructureVersion())
            continue;
        Event event = _events[_dispatchIndex];
        Deliver(event);
    }
    _events.clear();
    _dispatching = false;
}

bool ContactTracker::CancelUndeliveredEnter(uint64_t key) {
    for (size_t k = _dispatchIndex + 1; k < _events.size(); ++k) {
        Event& event = _events[k];
        if (event.key == key && !event.cancelled &&
            (event.kind == Kind::TriggerEnter || event.kind == Kind::CollisionEnter)) {
            event.cancelled = true;
            return true;
        }
    }
    return false;
}

void ContactTracker::Forget(ColliderState& collider) {
    size_t kept = 0;
    for (size_t i = 0; i < _previous.size(); ++i) {
        Pair& pair = _previous[i];
        if (pair.a != &collider && pair.b != &collider) {
            _previous[kept++] = pair;
            continue;
        }
        // An enter that nobody has seen yet is dropped together with its exit.
        if (_dispatching && CancelUndeliveredEnter(pair.key))
            continue;
        if (!pair.trigger)
            continue;
        Event exit = MakeEvent(Kind::TriggerExit, pair);
        if (_dispatching) {
            _events.push_back(exit);
        } else {
            _pendingExits.push_back(exit);
        }
    }
    _previous.resize(kept);
}

void ContactTracker::FlushPendingFor(const Collider& collider) {
    _flushing.clear();
    size_t kept = 0;
    for (size_t i = 0; i < _pendingExits.size(); ++i) {
        const Event& event = _pendingExits[i];
        if (event.a.Get() == &collider || event.b.Get() == &collider) {
            _flushing.push_back(event);
        } else {
            _pendingExits[kept++] = event;
        }
    }
    _pendingExits.resize(kept);
    for (size_t i = 0; i < _flushing.size(); ++i) {
        Event event = _flushing[i];
        Deliver(event);
    }
}

}  // namespace physics_detail
