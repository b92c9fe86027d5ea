#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/physics/inline_row_solver.h"
#include "engine/physics/physics_helpers.h"
#include "engine/physics/shape_tests.h"

namespace physics_detail {
namespace {

PhysicsWorld* g_current = nullptr;

// Enough for a level with its pools; more only costs one reallocation at load time.
constexpr size_t RESERVED_BODIES = 512;
constexpr size_t RESERVED_COLLIDERS = 2048;
constexpr size_t RESERVED_JOINTS = 256;
constexpr size_t RESERVED_TOUCHES = 1024;
constexpr size_t RESERVED_WALK_DEPTH = 128;  // what Bullet's own tree walks start with
constexpr int POOLED_MANIFOLDS = 256;
constexpr int POOLED_ALGORITHMS = 512;
// Dynamic bodies under other dynamic bodies are rewritten after their parents; deeper nesting stops here.
constexpr int MAX_WRITE_PASSES = 8;

struct Side {
    bool ours = false;
    BodyState* body = nullptr;
    const ColliderState* collider = nullptr;
};

Side SideOf(const btCollisionObject* object) {
    Side side;
    if (!object)
        return side;
    if (object->getUserIndex() == KIND_BODY) {
        side.ours = true;
        side.body = static_cast<BodyState*>(object->getUserPointer());
    } else if (object->getUserIndex() == KIND_COLLIDER) {
        side.ours = true;
        side.collider = static_cast<const ColliderState*>(object->getUserPointer());
        side.body = side.collider->body;
    }
    return side;
}

// Whether a trigger event of this side reaches a hook: the collider's object and its body's object
// hear it (for a body's compound, any of its children's objects). Inlined into NearPair, which asks
// it for most trigger pairs of every step: the call cost about as much as the answer.
[[gnu::always_inline]] inline bool Hears(const Side& side) {
    if (side.collider && side.collider->hooks.Hears(side.collider->component->GetGameObject()))
        return true;
    if (!side.body)
        return false;
    if (side.body->hooks.Hears(side.body->component->GetGameObject()))
        return true;
    if (!side.collider) {
        for (const ColliderState* child : side.body->children) {
            if (child->hooks.Hears(child->component->GetGameObject()))
                return true;
        }
    }
    return false;
}

// Whether the object's broadphase bounds wait in PhysicsWorld's list (only our objects go there).
bool& StaleFlag(btCollisionObject& object) {
    if (object.getUserIndex() == KIND_BODY)
        return static_cast<BodyState*>(object.getUserPointer())->staleBounds;
    return static_cast<ColliderState*>(object.getUserPointer())->staleBounds;
}

}  // namespace

uint64_t StableKey(const btCollisionObject* object) {
    switch (object->getUserIndex()) {
        case KIND_BODY:
            return uint64_t{KIND_BODY} << 32 | static_cast<const BodyState*>(object->getUserPointer())->id;
        case KIND_COLLIDER:
            return uint64_t{KIND_COLLIDER} << 32 |
                   static_cast<const ColliderState*>(object->getUserPointer())->id;
        default:
            return 0;
    }
}

KinematicMove* KinematicMoveOf(btCollisionObject* object) {
    if (object->getUserIndex() != KIND_BODY)
        return nullptr;
    return &static_cast<BodyState*>(object->getUserPointer())->kinematicMove;
}

MotionPrediction* MotionPredictionOf(btCollisionObject* object) {
    if (object->getUserIndex() != KIND_BODY)
        return nullptr;
    return &static_cast<BodyState*>(object->getUserPointer())->motionPrediction;
}

PhysicsWorld* PhysicsWorld::Current() {
    return g_current;
}

PhysicsWorld::PhysicsWorld(const LayerSettings& settings, float fixedDeltaTime)
    : _layers(settings), _fixedDeltaTime(fixedDeltaTime), _contacts(*this) {
    // Bullet's pools are zero-filled and linked through every item when the world is made, so each
    // page of them is written at start (880 bytes a manifold, 192 an algorithm). The busiest scenes
    // peak at about 170 manifolds and 350 pair algorithms (60 bots piled up), a level at 50 and
    // 150; 256 and 512 leave room above that for 0.32 MB instead of 1.1 MB. Beyond the pools
    // Bullet falls back to the heap, with the same results.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = POOLED_MANIFOLDS;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = POOLED_ALGORITHMS;
    _configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
    _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<InlineRowSolver>();
    _world = std::make_unique<OrderedDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                    _configuration.get(), &StableKey, &KinematicMoveOf,
                                                    &MotionPredictionOf);
    _world->setGravity(ToBt(settings.Gravity()));
    // Static objects are moved only by code, and then their bounds are updated by hand.
    _world->setForceUpdateAllAabbs(false);
    // Wider padding of moving objects' tree bounds (Bullet pads by 0.05 m): a bone moving a few
    // centimetres a step is re-inserted and searched for pairs every few steps instead of every
    // step, for a few more pairs whose bounds do not really meet (cheap to reject).
    gDbvtMargin = 0.15f;
    _filter.Install(*this, *_dispatcher, *_broadphase->getOverlappingPairCache());
    _bodies.reserve(RESERVED_BODIES);
    _colliders.reserve(RESERVED_COLLIDERS);
    _joints.reserve(RESERVED_JOINTS);
    _triggerTouches.reserve(RESERVED_TOUCHES);
    _scratchColliders.reserve(64);
    _scratchStates.reserve(64);
    _writtenBack.reserve(RESERVED_BODIES);
    _walkStack.resize(RESERVED_WALK_DEPTH);
    _staleBounds.reserve(RESERVED_BODIES);
    g_current = this;
}

PhysicsWorld::~PhysicsWorld() {
    if (g_current == this)
        g_current = nullptr;
    // The engine destroys every object before the module shuts down; anything left loses its link.
    for (auto& joint : _jointStates) {
        DestroyConstraint(*joint);
        Access::State(*joint->component) = nullptr;
    }
    for (auto& collider : _colliderStates) {
        if (collider->role == ColliderRole::Own)
            _world->removeCollisionObject(collider->object.get());
        Access::State(*collider->component) = nullptr;
    }
    for (auto& body : _bodyStates) {
        if (body->body->isInWorld())
            _world->removeRigidBody(body->body.get());
        Access::State(*body->component) = nullptr;
    }
    _staleBounds.clear();
    _contacts.Clear();
    _filter.Uninstall();
    _jointStates.clear();
    _colliderStates.clear();
    _bodyStates.clear();
    _world.reset();
}

// ---- step ----

void PhysicsWorld::Step(float dt) {
    _deferBounds = true;
    PushMovedTransforms();
    _deferBounds = false;
    // Bullet sets the bounds of every awake object before it looks for contacts; an object that
    // went to sleep since it was marked (none does between steps) is done here.
    for (btCollisionObject* object : _staleBounds) {
        StaleFlag(*object) = false;
        if (!object->isActive())
            _world->updateSingleAabb(object);
    }
    _staleBounds.clear();
    UpdateJoints(dt);
    // Read for dynamic bodies only (ImpactVelocity), before any game code could make a kinematic
    // one dynamic: a kinematic body's pending velocity (see SettleVelocity) is not needed here.
    for (BodyState* body : _bodies)
        body->velocityBefore = body->body->getLinearVelocity();
    _triggerTouches.clear();
    RefreshNearRules();
    _world->stepSimulation(dt, 0, dt);
    WriteBackPoses();
    CheckBrokenJoints();
    _contacts.Collect(*_dispatcher, _triggerTouches);
    _contacts.Dispatch();
}

void PhysicsWorld::PushMovedTransforms(LayerMask seen) {
    // Queries push too, many times a frame: when no transform moved since, there is nothing to do
    // but the riders the last push left waiting, if these layers see them.
    uint64_t latest = Transform::LatestWorldVersion();
    if (latest == _pushedVersion && (seen.value & _waitingLayers.value) == 0)
        return;
    _pushedVersion = latest;
    _waitingLayers = LayerMask();
    for (BodyState* body : _bodies) {
        uint64_t version = body->transform->WorldVersion();
        if (version != body->seenVersion) {
            TeleportBody(*body, false);
            body->seenVersion = version;
        }
    }
    bool all = seen == LayerMask::All();
    for (size_t i = 0; i < _colliders.size(); ++i) {
        ColliderState& state = *_colliders[i];
        if (state.transform->WorldVersion() == state.seenVersion)
            continue;
        if (!all && RiderWaits(state, seen)) {
            int layer = state.component->GetGameObject().Layer();
            _waitingLayers =
                _waitingLayers | (layer >= 0 && layer < 32 ? LayerMask::Layer(layer) : LayerMask::All());
            continue;
        }
        SyncCollider(state);
    }
}

bool PhysicsWorld::RiderWaits(const ColliderState& state, LayerMask seen) const {
    // A collider of its own that rides a body (a bone's hit volume, say) only takes its new pose at
    // a push: it wakes nothing and, while its parents and scale stay, keeps its shape and body. No
    // query reads a collider off its layers, and the step pushes everything, so until a push that
    // sees it the pose may wait: the pose it then takes is the one it would have had.
    return state.role == ColliderRole::Own && state.body &&
           !seen.Contains(state.component->GetGameObject().Layer()) &&
           state.chainCheckedAt == GameObject::StructureVersion() &&
           state.transform->LossyScale() == state.appliedScale;
}

void PhysicsWorld::SyncTransforms(LayerMask layers) {
    _deferBounds = true;
    PushMovedTransforms(layers);
    _deferBounds = false;
    UpdateStaleBounds(layers);
}

void PhysicsWorld::UpdateBounds(btCollisionObject& object) {
    if (OrderedDynamicsWorld::BoundsUnread(object))
        return;
    if (!_deferBounds || !object.isActive()) {
        _world->UpdateBounds(object);
        return;
    }
    // A compound child that moved in its body changes the bounds without changing the pose.
    OrderedDynamicsWorld::MarkBoundsStale(object);
    bool& stale = StaleFlag(object);
    if (!stale) {
        stale = true;
        _staleBounds.push_back(&object);
    }
}

void PhysicsWorld::UpdateStaleBounds(LayerMask layers) {
    for (size_t i = 0; i < _staleBounds.size();) {
        btCollisionObject& object = *_staleBounds[i];
        bool seen = false;
        if (object.getUserIndex() == KIND_BODY) {
            for (const ColliderState* child :
                 static_cast<const BodyState*>(object.getUserPointer())->children)
                seen = seen || layers.Contains(child->component->GetGameObject().Layer());
        } else if (object.getUserIndex() == KIND_COLLIDER) {
            seen = layers.Contains(static_cast<const ColliderState*>(object.getUserPointer())
                                       ->component->GetGameObject()
                                       .Layer());
        }
        if (!seen) {
            ++i;
            continue;
        }
        _world->UpdateBounds(object);
        StaleFlag(object) = false;
        _staleBounds[i] = _staleBounds.back();
        _staleBounds.pop_back();
    }
}

void PhysicsWorld::ForgetStaleBounds(btCollisionObject& object) {
    bool& stale = StaleFlag(object);
    if (!stale)
        return;
    stale = false;
    _staleBounds.erase(std::find(_staleBounds.begin(), _staleBounds.end(), &object));
}

void PhysicsWorld::WriteBackPoses() {
    // Whether a write moved transforms under the written one: only then can a body the loop has
    // passed have moved again.
    bool nested = false;
    auto write = [&nested](BodyState& state) {
        Transform& t = *state.transform;
        const btTransform& pose = state.body->getWorldTransform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        state.written = pose;
        state.seenVersion = t.WorldVersion();
        nested = nested || t.ChildCount() != 0;
    };
    // Writing transforms changes no body's kind or sleep: the bodies written back are the same in
    // every pass.
    _writtenBack.clear();
    for (BodyState* state : _bodies) {
        if (state->component->IsKinematic() || !state->body->isActive())
            continue;
        _writtenBack.push_back(state);
        if (state->transform->WorldVersion() == state->seenVersion &&
            SamePose(state->body->getWorldTransform(), state->written)) {
            continue;  // it did not move: leave the transform (and its children's versions) alone
        }
        write(*state);
    }
    for (int pass = 0; pass < MAX_WRITE_PASSES && nested; ++pass) {
        nested = false;
        for (BodyState* state : _writtenBack) {
            if (state->transform->WorldVersion() != state->seenVersion)
                write(*state);
        }
    }
}

void PhysicsWorld::RefreshNearRules() {
    NearRuleInputs now{GameObject::StructureVersion(), GameObject::LayerWrites(), _nearRuleChanges,
                       _layers.Matrix()};
    if (now == _nearRuleInputs)
        return;
    _nearRuleInputs = now;
    ++_nearRuleEpoch;
}

// What NearPair decided for a pair from its rules alone, kept in the pair's free slot while the
// epoch it was decided in lasts: the sides, children, layers, flags and hooks it read are the same.
namespace {

enum class NearRule : uintptr_t { None = 0, Refuse = 1, Bullet = 2, Trigger = 3 };

NearRule KeptRule(const btBroadphasePair& pair, uint64_t epoch) {
    auto kept = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
    if ((kept >> 2) != epoch)
        return NearRule::None;
    return static_cast<NearRule>(kept & 3u);
}

void KeepRule(btBroadphasePair& pair, uint64_t epoch, NearRule rule) {
    pair.m_internalInfo1 =
        reinterpret_cast<void*>(static_cast<uintptr_t>(epoch) << 2 | static_cast<uintptr_t>(rule));
}

// What the rules say of a pair, without its poses or joints. Inlined into NearCallback.
[[gnu::always_inline]] inline NearRule RuleOf(const PhysicsWorld& world, const Side& sa, const Side& sb) {
    if (!sa.ours || !sb.ours)
        return NearRule::Bullet;
    // A body's own object holds only its solid children: without any it meets nothing.
    if ((!sa.collider && sa.body->children.empty()) || (!sb.collider && sb.body->children.empty()))
        return NearRule::Refuse;
    bool colliders = sa.collider && sb.collider;
    if (colliders && !world.ShouldCollide(*sa.collider, *sb.collider))
        return NearRule::Refuse;
    if (!colliders && sa.body && sa.body == sb.body)
        return NearRule::Refuse;
    bool trigger = (sa.collider && sa.collider->trigger) || (sb.collider && sb.collider->trigger);
    if (!trigger) {
        // A compound body's children are solid; the layers of each child pair are checked by
        // Bullet's compound callbacks.
        return colliders || IsDynamic(sa.body) || IsDynamic(sb.body) ? NearRule::Bullet : NearRule::Refuse;
    }
    // A trigger pair whose hooks reach no component changes nothing: Bullet need not look at it.
    // The hooks are looked up last, being the dearest of the rules.
    if (!Hears(sa) && !Hears(sb))
        return NearRule::Refuse;
    // A compound holds only boxes, spheres and capsules; a collider of its own may be a mesh.
    for (const Side* side : {&sa, &sb}) {
        if (side->collider && (!side->collider->shape || !IsPrimitive(*side->collider->shape)))
            return NearRule::Bullet;
    }
    return NearRule::Trigger;
}

}  // namespace

// Inlined into NearCallback, its one caller, which runs for every pair in every step.
[[gnu::always_inline]] inline NearAnswer PhysicsWorld::NearPair(btBroadphasePair& pair) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    NearRule rule = KeptRule(pair, _nearRuleEpoch);
    if (rule == NearRule::None) {
        rule = RuleOf(*this, SideOf(a), SideOf(b));
        KeepRule(pair, _nearRuleEpoch, rule);
    }
    if (rule == NearRule::Refuse)
        return NearAnswer::Refuse;
    if (rule == NearRule::Bullet)
        return NearAnswer::Bullet;
    Side sa = SideOf(a);
    Side sb = SideOf(b);
    if (!a->checkCollideWith(b) || !b->checkCollideWith(a))
        return NearAnswer::Tested;  // a joint keeps these two apart
    // Notes which of the colliders touch, for this step's contact hooks. Two colliders of their
    // own passed ShouldCollide in the rules.
    bool colliders = sa.collider && sb.collider;
    auto test = [this, colliders](const ColliderState& x, const WorldShape& wx, const ColliderState& y) {
        WorldShape wy;
        if ((colliders || ShouldCollide(x, y)) && WorldShapeOf(y, wy) && PrimitivesTouch(wx, wy))
            _triggerTouches.push_back(
                ContactTracker::TouchOf(const_cast<ColliderState&>(x), const_cast<ColliderState&>(y)));
    };
    auto eachOf = [](const Side& side, const auto& call) {
        if (side.collider) {
            call(*side.collider);
        } else {
            for (const ColliderState* child : side.body->children)
                call(*child);
        }
    };
    eachOf(sa, [&](const ColliderState& x) {
        WorldShape wx;
        if (WorldShapeOf(x, wx))
            eachOf(sb, [&](const ColliderState& y) { test(x, wx, y); });
    });
    return NearAnswer::Tested;
}

void PhysicsWorld::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                const btDispatcherInfo& info) {
    PhysicsWorld* world = PairFilter::Installed();
    if (world && world->NearPair(pair) != NearAnswer::Bullet) {
        if (pair.m_algorithm) {
            // Freeing the algorithm releases its manifolds: the old contact is gone (or, for a
            // trigger pair the world tested itself, is kept by the world instead).
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool PhysicsWorld::BroadphaseAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    Side sa = SideOf(a);
    Side sb = SideOf(b);
    if (!sa.ours || !sb.ours)
        return true;
    if (!sa.body && !sb.body)
        return false;  // two static colliders never meet
    // A body without solid children meets nothing until its first child comes (see AddPairsOf).
    if ((!sa.collider && sa.body->children.empty()) || (!sb.collider && sb.body->children.empty()))
        return false;
    return !(sa.body && sa.body == sb.body);
}

void PhysicsWorld::AddPairsOf(btCollisionObject& object) {
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy)
        return;
    struct Adder final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* other) override {
            if (other != self)
                pairs->addOverlappingPair(self, const_cast<btBroadphaseProxy*>(other));
            return true;
        }
        btBroadphaseProxy* self = nullptr;
        btOverlappingPairCache* pairs = nullptr;
    } adder;
    adder.self = proxy;
    adder.pairs = _broadphase->getOverlappingPairCache();
    _broadphase->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, adder);
}

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    _world->setGravity(ToBt(gravity));
    // Bullet updates only awake bodies; sleeping ones get it here.
    for (BodyState* state : _bodies) {
        if (state->component->UseGravity())
            state->body->setGravity(ToBt(gravity));
    }
}

Vector3 PhysicsWorld::Gravity() const {
    return FromBt(_world->getGravity());
}
}  // namespace physics_detail
