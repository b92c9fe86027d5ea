// Scene queries (rays, box sweeps, sphere overlaps) and the world-wide settings of the Physics
// namespace, answered by the running physics world.

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/bullet_math.h"
#include "engine/physics/collider_geometry.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_walk.h"
#include "engine/physics/shape_tests.h"
#include "platform/physics.h"

using namespace physics_detail;

namespace {

const std::string NO_NAME;
// A ray tests the colliders on its layers one by one up to this many (a level's floors and walls
// are a dozen or two); past it the walk, which skips whole branches of the trees, is cheaper.
constexpr size_t MAX_COLLIDERS_TESTED_ONE_BY_ONE = 48;
// Lists of colliders by layers kept at once: the masks the game's rays use.
constexpr size_t KEPT_LAYER_LISTS = 8;

bool Accept(const ColliderState* state, LayerMask mask, QueryTriggers triggers) {
    return state && state->registered && mask.Contains(state->component->GetGameObject().Layer()) &&
           !(triggers == QueryTriggers::Ignore && state->trigger);
}

// Skips Bullet objects that cannot give an accepted hit before any narrowphase work.
bool MayHit(const btBroadphaseProxy* proxy, LayerMask mask, QueryTriggers triggers) {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object->getUserIndex() == KIND_BODY)
        return true;  // its children are checked one by one
    if (object->getUserIndex() != KIND_COLLIDER)
        return false;
    return Accept(static_cast<const ColliderState*>(object->getUserPointer()), mask, triggers);
}

// Farther than this from a box (sharp-cornered, margins and all), a shape cannot meet it in Bullet's
// tests: a sweep hits at 0.001 m, a contact test keeps touching points only. Wide enough for the
// rounding of coordinates of a level (about 1e-5 m at 100 m).
constexpr float BOX_REACH_SLACK = 0.05f;

// Where a box query can meet anything: the box where it starts, or the whole of its sweep. In the
// box's own frame the swept volume lies inside one axis-aligned box, the hull of the box where it
// starts and where it ends. A shape whose bounding sphere stays clear of that hull (by the slack) is
// not met: Bullet's convex tests round boxes' corners by their margins, inside the sharp boxes, so
// the distance they measure is never smaller. Such shapes are left out before Bullet's tests, which
// would find nothing on them and leave the answer as it is.
struct BoxReach {
    BoxReach(const btTransform& start, const btVector3& half, const btVector3& travel, LayerMask layers,
             QueryTriggers triggerRule)
        : toBox(start.getBasis().transpose()),
          origin(start.getOrigin()),
          mask(layers),
          triggers(triggerRule) {
        btVector3 end = toBox * travel;
        low = -half;
        low.setMin(end - half);
        high = half;
        high.setMax(end + half);
    }

    bool Reaches(const ColliderState& state) const {
        WorldShape shape;
        if (!WorldShapeOf(state, shape))
            return true;  // Bullet's tests decide
        btVector3 center(0, 0, 0);
        btScalar radius = 0;
        switch (shape.shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                radius = static_cast<const btBoxShape&>(*shape.shape).getHalfExtentsWithMargin().length();
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                radius = static_cast<const btSphereShape&>(*shape.shape).getRadius();
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& capsule = static_cast<const btCapsuleShape&>(*shape.shape);
                radius = capsule.getRadius() + capsule.getHalfHeight();
                break;
            }
            default:
                shape.shape->getBoundingSphere(center, radius);  // the sphere around its bounds
        }
        btVector3 p = toBox * (shape.pose * center - origin);
        btVector3 outside = low - p;
        outside.setMax(p - high);
        outside.setMax(btVector3(0, 0, 0));
        float reach = radius + BOX_REACH_SLACK;
        return outside.length2() <= reach * reach;
    }

    /// MayHit, and for a body only while one of its children the query accepts is in reach.
    bool MayMeet(const btBroadphaseProxy* proxy) const {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == KIND_BODY) {
            for (const ColliderState* child :
                 static_cast<const BodyState*>(object->getUserPointer())->children) {
                if (Accept(child, mask, triggers) && Reaches(*child))
                    return true;
            }
            return false;
        }
        if (object->getUserIndex() != KIND_COLLIDER)
            return false;
        auto* state = static_cast<const ColliderState*>(object->getUserPointer());
        return Accept(state, mask, triggers) && Reaches(*state);
    }

    btMatrix3x3 toBox;
    btVector3 origin;
    btVector3 low, high;
    LayerMask mask;
    QueryTriggers triggers;
};

// The hit a ray or sweep result makes on a collider the query accepts, all but its point; false
// when the query does not accept the collider.
bool HitOf(PhysicsWorld& world, const btCollisionObject* object,
           const btCollisionWorld::LocalShapeInfo* shape, LayerMask mask, QueryTriggers triggers,
           btScalar fraction, float length, const btVector3& normalLocal, bool normalInWorldSpace,
           RaycastHit& hit) {
    ColliderState* state = world.Resolve(object, shape ? shape->m_triangleIndex : -1);
    if (!Accept(state, mask, triggers))
        return false;
    hit.collider = state->component;
    hit.distance = fraction * length;
    btVector3 normal =
        normalInWorldSpace ? normalLocal : object->getWorldTransform().getBasis() * normalLocal;
    hit.normal = FromBt(normal.fuzzyZero() ? normal : normal.normalized());
    return true;
}

// Keeps one hit per collider, its nearest.
void MergeHit(std::vector<RaycastHit>& hits, const RaycastHit& hit) {
    for (RaycastHit& existing : hits) {
        if (existing.collider == hit.collider) {
            if (hit.distance < existing.distance)
                existing = hit;
            return;
        }
    }
    hits.push_back(hit);
}

uint32_t IdOf(const Collider* collider) {
    const ColliderState* state = Access::State(*const_cast<Collider*>(collider));
    return state ? state->id : 0;
}

// Equally near hits come in the order of the colliders' ids: the broadphase trees hand them over in
// an order that depends on how objects were moved, and the answer must not.
void SortNearestFirst(std::vector<RaycastHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance || (a.distance == b.distance && IdOf(a.collider) < IdOf(b.collider));
    });
}

void SortById(std::vector<Collider*>& colliders) {
    std::sort(colliders.begin(), colliders.end(),
              [](const Collider* a, const Collider* b) { return IdOf(a) < IdOf(b); });
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(PhysicsWorld& physicsWorld, LayerMask layers, QueryTriggers triggerRule,
                const btVector3& rayFrom, const btVector3& rayTo, float rayLength,
                std::vector<RaycastHit>* allHits)
        : world(physicsWorld),
          mask(layers),
          triggers(triggerRule),
          from(rayFrom),
          to(rayTo),
          length(rayLength),
          all(allHits) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return MayHit(proxy, mask, triggers); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        RaycastHit hit;
        if (!HitOf(world, result.m_collisionObject, result.m_localShapeInfo, mask, triggers,
                   result.m_hitFraction, length, result.m_hitNormalLocal, normalInWorldSpace, hit))
            return m_closestHitFraction;
        hit.point = FromBt(from.lerp(to, result.m_hitFraction));
        if (all) {
            MergeHit(*all, hit);
            return m_closestHitFraction;  // stays 1: every object along the ray is reported
        }
        // Of equally near colliders the one with the lowest id wins, whatever order the walk takes.
        if (result.m_hitFraction < m_closestHitFraction ||
            (result.m_hitFraction == m_closestHitFraction && hasHit() &&
             IdOf(hit.collider) < IdOf(best.collider))) {
            m_closestHitFraction = result.m_hitFraction;
            m_collisionObject = result.m_collisionObject;
            best = hit;
        }
        return m_closestHitFraction;
    }

    PhysicsWorld& world;
    LayerMask mask;
    QueryTriggers triggers;
    btVector3 from, to;
    float length;
    std::vector<RaycastHit>* all;
    RaycastHit best;
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    SweepCallback(PhysicsWorld& physicsWorld, const BoxReach& sweep, float sweepLength,
                  std::vector<RaycastHit>& found)
        : world(physicsWorld),
          reach(sweep),
          mask(sweep.mask),
          triggers(sweep.triggers),
          length(sweepLength),
          hits(found) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return reach.MayMeet(proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        RaycastHit hit;
        if (!HitOf(world, result.m_hitCollisionObject, result.m_localShapeInfo, mask, triggers,
                   result.m_hitFraction, length, result.m_hitNormalLocal, normalInWorldSpace, hit))
            return m_closestHitFraction;
        hit.point = FromBt(result.m_hitPointLocal);  // Bullet reports this one in world space
        MergeHit(hits, hit);
        return m_closestHitFraction;
    }

    PhysicsWorld& world;
    const BoxReach& reach;
    LayerMask mask;
    QueryTriggers triggers;
    float length;
    std::vector<RaycastHit>& hits;
};

// Colliders the box already overlaps where the sweep starts: distance 0, point (0, 0, 0).
struct StartOverlapCallback final : btCollisionWorld::ContactResultCallback {
    StartOverlapCallback(PhysicsWorld& physicsWorld, const BoxReach& start, const btVector3& backOffset,
                         std::vector<RaycastHit>& found)
        : world(physicsWorld),
          reach(start),
          mask(start.mask),
          triggers(start.triggers),
          back(backOffset),
          hits(found) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return reach.MayMeet(proxy); }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper* other, int, int otherIndex) override {
        if (point.getDistance() > 0)
            return 0;
        ColliderState* state = world.Resolve(other->getCollisionObject(), otherIndex);
        if (!Accept(state, mask, triggers))
            return 0;
        RaycastHit hit;
        hit.collider = state->component;
        hit.normal = FromBt(back);
        MergeHit(hits, hit);
        return 0;
    }

    PhysicsWorld& world;
    const BoxReach& reach;
    LayerMask mask;
    QueryTriggers triggers;
    btVector3 back;
    std::vector<RaycastHit>& hits;
};

// Walks the broadphase along a ray and tests each candidate collider: boxes, spheres and capsules
// exactly, meshes with Bullet's ray test. Hits go to the RayCallback as Bullet's ray test would
// hand them over, so nearest-hit and all-hits queries keep one set of rules.
struct RayWalk final : btBroadphaseRayCallback {
    RayWalk(RayCallback& target, const btVector3& rayFrom, const btVector3& rayTo, float rayLength)
        : sink(target),
          from(rayFrom),
          to(rayTo),
          length(rayLength),
          direction((rayTo - rayFrom) / rayLength) {
        fromPose.setIdentity();
        fromPose.setOrigin(from);
        toPose.setIdentity();
        toPose.setOrigin(to);
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = direction.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (!MayHit(proxy, sink.mask, sink.triggers))
            return true;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == KIND_BODY) {
            const auto& children = static_cast<const BodyState*>(object->getUserPointer())->children;
            for (size_t i = 0; i < children.size(); ++i)
                Test(*children[i], object, static_cast<int>(i));
        } else {
            Test(*static_cast<ColliderState*>(object->getUserPointer()), object, -1);
        }
        return true;
    }

    void Test(const ColliderState& state, btCollisionObject* object, int child) {
        WorldShape shape;
        if (!Accept(&state, sink.mask, sink.triggers) || !WorldShapeOf(state, shape))
            return;
        if (!IsPrimitive(*shape.shape)) {
            btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(),
                                            object->getWorldTransform(), sink);
            return;
        }
        float distance = 0;
        btVector3 normal;
        if (!RayHitsPrimitive(shape, from, direction, length, distance, normal))
            return;
        float fraction = distance / length;
        if (!(fraction < sink.m_closestHitFraction ||
              (fraction == sink.m_closestHitFraction && sink.hasHit())))
            return;
        btCollisionWorld::LocalShapeInfo info{-1, child};
        btCollisionWorld::LocalRayResult result(object, child >= 0 ? &info : nullptr, normal, fraction);
        sink.addSingleResult(result, true);
    }

    RayCallback& sink;
    btVector3 from, to;
    float length;
    btVector3 direction;
    btTransform fromPose, toPose;
};

// Tests the colliders the query accepts one by one, each against the bounds its broadphase proxy
// has in the trees (a child's are its body's), instead of walking the trees past everything else.
// The walk reaches a proxy exactly when the slab test passes on its own bounds (a tree node's bounds
// hold its children's, and the test only widens with the box), so both meet the same colliders. The
// order cannot matter while they are boxes, spheres and capsules: each gives its hit whatever was
// found before, and the nearest is chosen by distance, then id. Bullet's mesh test skips a triangle
// no nearer than the hit so far, so the walk's order settles a tie with a mesh: false as soon as a
// mesh is met, the answer so far dropped, and the caller walks the trees.
bool TestAcceptedColliders(PhysicsWorld& world, RayWalk& walk) {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(walk.m_rayDirectionInverse[i]))
            return false;  // a denormal direction: the slab test's infinities are not ordered
    }
    RayCallback& sink = walk.sink;
    const std::vector<ColliderState*>& candidates = world.CollidersOn(sink.mask);
    if (candidates.size() > MAX_COLLIDERS_TESTED_ONE_BY_ONE)
        return false;
    for (ColliderState* state : candidates) {
        if (!Accept(state, sink.mask, sink.triggers))
            continue;
        btCollisionObject* object = nullptr;
        if (state->role == ColliderRole::Own)
            object = state->object.get();
        else if (state->role == ColliderRole::Child && state->body)
            object = state->body->body.get();
        auto* proxy = object ? static_cast<const btDbvtProxy*>(object->getBroadphaseHandle()) : nullptr;
        if (!proxy || !proxy->leaf)
            continue;
        btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
        btScalar tmin = 1;
        if (!btRayAabb2(walk.from, walk.m_rayDirectionInverse, walk.m_signs, bounds, tmin, 0,
                        walk.m_lambda_max))
            continue;
        if (state->shape && !IsPrimitive(*state->shape)) {
            sink.m_closestHitFraction = 1;
            sink.m_collisionObject = nullptr;
            sink.best = RaycastHit{};
            if (sink.all)
                sink.all->clear();
            return false;
        }
        walk.Test(*state, object, state->role == ColliderRole::Child ? state->childIndex : -1);
    }
    return true;
}

void CastRay(PhysicsWorld& world, RayCallback& callback) {
    RayWalk walk(callback, callback.from, callback.to, callback.length);
    if (!TestAcceptedColliders(world, walk))
        WalkRay(world.Broadphase(), walk.from, walk, world.WalkStack());
}

// Whether any triangle of a mesh met by the box touches it.
struct TriangleTouch final : btTriangleCallback {
    TriangleTouch(const btTransform& meshBox, const btVector3& halfExtents)
        : boxInMesh(meshBox), half(halfExtents) {}
    void processTriangle(btVector3* triangle, int, int) override {
        if (!touched) {
            touched = BoxTouchesTriangle(half, boxInMesh.invXform(triangle[0]),
                                         boxInMesh.invXform(triangle[1]), boxInMesh.invXform(triangle[2]));
        }
    }
    btTransform boxInMesh;
    btVector3 half;
    bool touched = false;
};

bool BoxTouches(const btTransform& box, const btVector3& half, const WorldShape& shape) {
    if (IsPrimitive(*shape.shape))
        return BoxTouchesPrimitive(box, half, shape);
    if (!shape.shape->isConcave())
        return false;
    btTransform boxInMesh = shape.pose.inverse() * box;
    btVector3 extent = boxInMesh.getBasis().absolute() * half;
    TriangleTouch touch(boxInMesh, half);
    static_cast<const btConcaveShape&>(*shape.shape)
        .processAllTriangles(&touch, boxInMesh.getOrigin() - extent, boxInMesh.getOrigin() + extent);
    return touch.touched;
}

// Nearest distance from a point to the triangles of a mesh inside a box.
struct NearestTriangle final : btTriangleCallback {
    explicit NearestTriangle(const btVector3& target) : point(FromBt(target)) {}
    void processTriangle(btVector3* triangle, int, int) override {
        Vector3 nearest =
            ClosestPointOnTriangle(point, FromBt(triangle[0]), FromBt(triangle[1]), FromBt(triangle[2]));
        distance = std::min(distance, glm::length(nearest - point));
    }
    Vector3 point;
    float distance = std::numeric_limits<float>::max();
};

bool TouchesSphere(const ColliderState& state, const Vector3& center, float radius) {
    if (state.component->Shape() != ColliderShape::Mesh) {
        return glm::length(state.component->ClosestPoint(center) - center) <= radius;
    }
    if (!state.shape || !state.object)
        return false;
    btVector3 local = state.object->getWorldTransform().invXform(ToBt(center));
    NearestTriangle nearest(local);
    btVector3 extent(radius, radius, radius);
    static_cast<const btConcaveShape&>(*state.shape)
        .processAllTriangles(&nearest, local - extent, local + extent);
    return nearest.distance <= radius;
}

// Hands every collider of the broadphase objects met by a box to `test`: a collider's own object,
// or each solid child of a body.
template <class Fn>
struct ColliderWalk final : btBroadphaseAabbCallback {
    explicit ColliderWalk(const Fn& visit) : test(visit) {}

    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == KIND_BODY) {
            for (const ColliderState* child :
                 static_cast<const BodyState*>(object->getUserPointer())->children)
                test(*child);
        } else if (object->getUserIndex() == KIND_COLLIDER) {
            test(*static_cast<const ColliderState*>(object->getUserPointer()));
        }
        return true;
    }

    const Fn& test;
};

template <class Fn>
void WalkColliders(PhysicsWorld& world, const btVector3& min, const btVector3& max, const Fn& test) {
    ColliderWalk<Fn> walk(test);
    world.Bullet().getBroadphase()->aabbTest(min, max, walk);
}

}  // namespace

namespace physics_detail {

const std::vector<ColliderState*>& PhysicsWorld::CollidersOn(LayerMask layers) {
    // A collider joins the list of some layers only by being registered (the serial moves on) or by
    // its object taking one of those layers (LayerWrites moves on); it leaves only by going (there
    // are fewer registered) or by its object leaving them. Its role, body and trigger flag may
    // change while it stays: the queries look at those anew each time.
    uint64_t layerWrites = GameObject::LayerWrites();
    LayerColliders* entry = nullptr;
    for (LayerColliders& kept : _layerColliders) {
        if (kept.layers == layers) {
            entry = &kept;
            break;
        }
    }
    if (entry && entry->serial == _nextSerial && entry->registered == _colliders.size() &&
        entry->layerWrites == layerWrites)
        return entry->colliders;
    if (!entry) {
        if (_layerColliders.size() < KEPT_LAYER_LISTS) {
            _layerColliders.reserve(KEPT_LAYER_LISTS);
            entry = &_layerColliders.emplace_back();
        } else {
            // The list first asked for makes room (its vector keeps its room).
            std::rotate(_layerColliders.begin(), _layerColliders.begin() + 1, _layerColliders.end());
            entry = &_layerColliders.back();
        }
        entry->layers = layers;
    }
    entry->serial = _nextSerial;
    entry->registered = _colliders.size();
    entry->layerWrites = layerWrites;
    entry->colliders.clear();
    for (ColliderState* state : _colliders) {
        if (layers.Contains(state->component->GetGameObject().Layer()))
            entry->colliders.push_back(state);
    }
    return entry->colliders;
}

}  // namespace physics_detail

namespace Physics {

Vector3 Gravity() {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world ? world->Gravity() : Vector3(0, -9.81f, 0);
}

void SetGravity(const Vector3& gravity) {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->SetGravity(gravity);
}

bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
             LayerMask mask, QueryTriggers triggers) {
    hit = RaycastHit{};
    PhysicsWorld* world = PhysicsWorld::Current();
    Vector3 dir = Math::Normalized(direction);
    if (!world || Math::IsZero(dir) || !(maxDistance > 0))
        return false;
    world->SyncTransforms(mask);
    float length = std::min(maxDistance, MAX_DISTANCE);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCallback callback(*world, mask, triggers, from, to, length, nullptr);
    CastRay(*world, callback);
    if (!callback.hasHit())
        return false;
    hit = callback.best;
    return true;
}

void RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits,
                float maxDistance, LayerMask mask, QueryTriggers triggers) {
    hits.clear();
    PhysicsWorld* world = PhysicsWorld::Current();
    Vector3 dir = Math::Normalized(direction);
    if (!world || Math::IsZero(dir) || !(maxDistance > 0))
        return;
    world->SyncTransforms(mask);
    float length = std::min(maxDistance, MAX_DISTANCE);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCallback callback(*world, mask, triggers, from, to, length, &hits);
    CastRay(*world, callback);
    // Bullet reports hits in no particular order.
    SortNearestFirst(hits);
}

void BoxCastAll(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                std::vector<RaycastHit>& hits, const Quaternion& orientation, float maxDistance,
                LayerMask mask, QueryTriggers triggers) {
    hits.clear();
    PhysicsWorld* world = PhysicsWorld::Current();
    Vector3 dir = Math::Normalized(direction);
    if (!world || Math::IsZero(dir) || !(maxDistance > 0))
        return;
    world->SyncTransforms(mask);
    float length = std::min(maxDistance, MAX_DISTANCE);
    btVector3 half = ToBt(glm::max(glm::abs(halfExtents), Vector3(1e-3f)));
    btBoxShape box(half);
    box.setMargin(std::min(0.04f, 0.5f * std::min({half.x(), half.y(), half.z()})));
    btQuaternion rotation = ToBt(glm::normalize(orientation));
    btTransform from(rotation, ToBt(center));
    btTransform to(rotation, ToBt(center + dir * length));

    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(from);
    BoxReach start(from, half, btVector3(0, 0, 0), mask, triggers);
    StartOverlapCallback overlaps(*world, start, ToBt(-dir), hits);
    world->Bullet().contactTest(&probe, overlaps);

    BoxReach sweep(from, half, to.getOrigin() - from.getOrigin(), mask, triggers);
    SweepCallback callback(*world, sweep, length, hits);
    world->Bullet().convexSweepTest(&box, from, to, callback, 0);
    SortNearestFirst(hits);
}

void OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results, LayerMask mask,
                   QueryTriggers triggers) {
    results.clear();
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world || !(radius >= 0))
        return;
    world->SyncTransforms(mask);
    btVector3 extent(radius, radius, radius);
    WalkColliders(*world, ToBt(center) - extent, ToBt(center) + extent, [&](const ColliderState& state) {
        if (Accept(&state, mask, triggers) && TouchesSphere(state, center, radius))
            results.push_back(state.component);
    });
    SortById(results);
}

void OverlapBox(const Vector3& center, const Vector3& halfExtents, std::vector<Collider*>& results,
                const Quaternion& orientation, LayerMask mask, QueryTriggers triggers) {
    results.clear();
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world)
        return;
    world->SyncTransforms(mask);
    btVector3 half = ToBt(glm::abs(halfExtents));
    btTransform box(ToBt(glm::normalize(orientation)), ToBt(center));
    btVector3 extent = box.getBasis().absolute() * half;
    WalkColliders(
        *world, box.getOrigin() - extent, box.getOrigin() + extent, [&](const ColliderState& state) {
            WorldShape shape;
            if (Accept(&state, mask, triggers) && WorldShapeOf(state, shape) && BoxTouches(box, half, shape))
                results.push_back(state.component);
        });
    SortById(results);
}

bool GetIgnoreLayerCollision(int layerA, int layerB) {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world && !world->Layers().Collides(layerA, layerB);
}

void IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (PhysicsWorld* world = PhysicsWorld::Current())
        world->Layers().SetCollides(layerA, layerB, !ignore);
}

const std::string& LayerName(int layer) {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world ? world->Layers().Name(layer) : NO_NAME;
}

int NameToLayer(std::string_view name) {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world ? world->Layers().NameToLayer(name) : -1;
}

void CollectWalkableTriangles(std::vector<Vector3>& out) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world)
        return;
    for (const ColliderState* state : world->Colliders()) {
        const Collider& collider = *state->component;
        if (collider.IsWalkable() && !collider.IsTrigger())
            collider.AppendWorldTriangles(out);
    }
}

}  // namespace Physics
