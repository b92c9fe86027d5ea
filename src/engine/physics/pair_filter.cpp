/*
 * Connects Bullet's collision callbacks to a single world and answers two of them itself. Install
 * stores the world in a static pointer and sets the hooks; afterwards ChildShapesMeet and
 * needBroadphaseCollision read that pointer on each call and pass the question on to the world.
 * With no world set, child pairs meet and the broadphase goes by groups and masks alone.
 */
#include "engine/physics/pair_filter.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "engine/physics/physics_world.h"

namespace physics_detail {
namespace {

bool ChildShapesMeet(const btCollisionShape* shape0, const btCollisionShape* shape1) {
    auto* a = static_cast<const ColliderState*>(shape0->getUserPointer());
    auto* b = static_cast<const ColliderState*>(shape1->getUserPointer());
    PhysicsWorld* world = PairFilter::Installed();
    // A shape without a collider in its user pointer has no rule to apply, so the pair is let
    // through.
    if (!world || !a || !b)
        return true;
    return world->ShouldCollide(*a, *b);
}

}  // namespace

void PairFilter::Install(PhysicsWorld& world, btCollisionDispatcher& dispatcher,
                         btOverlappingPairCache& pairs) {
    _installed = &world;
    dispatcher.setNearCallback(&PhysicsWorld::NearCallback);
    pairs.setOverlapFilterCallback(this);
    gCompoundChildShapePairCallback = &ChildShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
}

void PairFilter::Uninstall() {
    // The pair cache is not told, so needBroadphaseCollision has to cope with a null world.
    _installed = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    bool groups = (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
                  (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    if (!groups || !_installed)
        return groups;
    return _installed->BroadphaseAllowed(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                         static_cast<const btCollisionObject*>(proxy1->m_clientObject));
}

}  // namespace physics_detail
