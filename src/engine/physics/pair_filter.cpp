#include "engine/physics/pair_filter.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "engine/physics/physics_world.h"

namespace physics_detail {
namespace {

// Bullet's compound callbacks are plain function pointers; they reach the world through this.
PhysicsWorld* g_world = nullptr;

bool ChildShapesMeet(const btCollisionShape* shape0, const btCollisionShape* shape1) {
    auto* a = static_cast<const ColliderState*>(shape0->getUserPointer());
    auto* b = static_cast<const ColliderState*>(shape1->getUserPointer());
    if (!g_world || !a || !b)
        return true;
    return g_world->ShouldCollide(*a, *b);
}

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (g_world && g_world->NearPair(a, b) != NearAnswer::Bullet) {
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

}  // namespace

void PairFilter::Install(PhysicsWorld& world, btCollisionDispatcher& dispatcher,
                         btOverlappingPairCache& pairs) {
    g_world = &world;
    dispatcher.setNearCallback(&NearCallback);
    pairs.setOverlapFilterCallback(this);
    gCompoundChildShapePairCallback = &ChildShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
}

void PairFilter::Uninstall() {
    g_world = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    bool groups = (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
                  (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    if (!groups || !g_world)
        return groups;
    return g_world->BroadphaseAllowed(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                      static_cast<const btCollisionObject*>(proxy1->m_clientObject));
}

}  // namespace physics_detail
