#pragma once
/// Decides which Bullet objects meet. Three levels, because Bullet asks at three points: when the
/// broadphase creates a pair (structural rules only), before the narrowphase of every pair in every
/// step (bodies, kinematic and trigger rules, layers of single colliders), and for each pair of
/// compound children (layers of the colliders inside a body). A pair refused in a step loses its
/// contact manifolds, so a contact never outlives the rule that allowed it.

#include <btBulletDynamicsCommon.h>

namespace physics_detail {

class PhysicsWorld;

/// What the near callback does with a pair in a step: leave it out, take the world's own trigger
/// test as its answer, or hand it to Bullet.
enum class NearAnswer { Refuse, Tested, Bullet };

class PairFilter final : public btOverlapFilterCallback {
public:
    /// Hooks the filter into Bullet for `world`; one world at a time.
    void Install(PhysicsWorld& world, btCollisionDispatcher& dispatcher, btOverlappingPairCache& pairs);
    void Uninstall();
    /// The world the filter is installed for, or nullptr. Bullet's callbacks are plain function
    /// pointers: they reach the world through this.
    static PhysicsWorld* Installed() { return _installed; }
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

private:
    static inline PhysicsWorld* _installed = nullptr;
};

}  // namespace physics_detail
