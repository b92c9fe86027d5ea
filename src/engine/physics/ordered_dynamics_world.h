#pragma once
/// Bullet's discrete dynamics world with a step whose outcome does not depend on the broadphase's
/// history. Bullet forms islands from every pair its broadphase keeps (bounds padded by how objects
/// moved since their bounds were last set) and hands the solver the contacts in the order their
/// manifolds were made, so when and how often moved objects were handed over changed how a step
/// ends. Here islands join only bodies whose own bounds overlap (or that a joint links), and the
/// solver meets the contacts sorted by the stable ids of the objects and shapes they belong to.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace physics_detail {

/// A kinematic body's last derived velocity: the poses and step it came from and what it gave.
/// While `pending`, the derivation waits for its first reader and the body's velocities are stale.
struct KinematicMove {
    btTransform from = btTransform::getIdentity();
    btTransform to = btTransform::getIdentity();
    btScalar step = 0;
    btVector3 linear{0, 0, 0};
    btVector3 angular{0, 0, 0};
    bool known = false;
    bool pending = false;
    uint64_t jointedAt = 0;  // the last derivation pass that found it jointed to a dynamic body
};

/// What predicting a dynamic body's motion keeps from step to step (see predictUnconstraintMotion).
struct MotionPrediction {
    // The factors Bullet's damping works out with a power for each body and step, and the damping
    // and step they are for.
    btScalar linearDamping = -1;
    btScalar angularDamping = -1;
    btScalar dampingStep = 0;
    btScalar linearFactor = 1;
    btScalar angularFactor = 1;
    // The last pose predicted while the velocities were zero, and what it came from: a body asleep
    // stays put, and predicting it again gives these bits again.
    btTransform from = btTransform::getIdentity();
    btTransform to = btTransform::getIdentity();
    btVector3 linear{0, 0, 0};
    btVector3 angular{0, 0, 0};
    btScalar step = 0;
    bool known = false;
};

class OrderedDynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    /// `stableKey` names a Bullet object by something that does not change with the order of
    /// Bullet's own lists (the engine's ids of its bodies and colliders).
    using StableKeyFn = uint64_t (*)(const btCollisionObject*);
    /// Where a kinematic body's last derived velocity is kept (null for objects without a place).
    using KinematicMoveFn = KinematicMove* (*)(btCollisionObject*);
    /// Where a dynamic body's prediction keeps its factors and last still pose (null for objects
    /// without a place). A body with a place must be made without Bullet's additional damping.
    using MotionPredictionFn = MotionPrediction* (*)(btCollisionObject*);

    OrderedDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                         btConstraintSolver* solver, btCollisionConfiguration* configuration,
                         StableKeyFn stableKey, KinematicMoveFn kinematicMove = nullptr,
                         MotionPredictionFn motionPrediction = nullptr);

    /// Sets an object's broadphase bounds now and notes the pose they are for.
    void UpdateBounds(btCollisionObject& object);
    /// The object's bounds must be set again at the next step, whatever its pose.
    static void MarkBoundsStale(btCollisionObject& object) { object.setUserIndex3(STALE_BOUNDS); }
    /// Sets the bounds of every awake object, as Bullet does, but not those of a static or kinematic
    /// one still at the pose its bounds were set for: they depend on that pose alone (only a dynamic
    /// body's also cover where it is heading); nor those nothing reads (see BoundsUnread).
    void updateAabbs() override;
    /// A kinematic body whose compound holds no shape (an animated bone whose colliders are all
    /// triggers, each an object of its own) meets nothing wherever its bounds are: the pair filter
    /// refuses its pairs, queries look only at a body's children, and waking it by its bounds does
    /// nothing lasting (it never sleeps; the deactivation time that clears is reset when it turns
    /// dynamic). Its bounds are set when it joins the world and when it gets its first child, and
    /// left where they are while it moves.
    static bool BoundsUnread(const btCollisionObject& object) {
        const btCollisionShape* shape = object.getCollisionShape();
        return object.isKinematicObject() && shape->isCompound() &&
               static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0;
    }
    /// Gives the body the velocity of a derivation left pending (see saveKinematicState). Whatever
    /// reads or writes a kinematic body's velocities calls this first.
    static void SettleVelocity(btRigidBody& body, KinematicMove& move);

protected:
    /// Derives the velocity of every awake kinematic body from its move, as Bullet does, except
    /// where the poses, the step and the body's velocities are bit for bit those of its last
    /// derivation: the same function of the same inputs gives what the body already holds (a
    /// kinematic body standing still, step after step). A body that meets nothing (BoundsUnread)
    /// and that no joint ties to a dynamic body gives the solver nothing to read: its derivation
    /// waits until something reads its velocity (SettleVelocity); a later step's replaces it unread.
    void saveKinematicState(btScalar timeStep) override;
    /// Damps and predicts every dynamic body as Bullet does, except a body whose velocities are
    /// zero (asleep, say): damping scales zero to the same bits, and the prediction is a function of
    /// the pose, the velocities and the step alone, so while those and the predicted pose it left
    /// are bit for bit those of its last still prediction, it would write what is already there.
    /// Damping multiplies by the same powers of the same damping and step as Bullet, kept while
    /// those stay.
    void predictUnconstraintMotion(btScalar timeStep) override;
    /// Bullet predicts every awake dynamic body here, but reads the prediction only for a body with
    /// a continuous-collision threshold (none of ours has one); the others only get their hit
    /// fraction reset.
    void createPredictiveContacts(btScalar timeStep) override;
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;

private:
    // btCollisionObject::getUserIndex3() holds the update revision of the pose the bounds are for.
    static constexpr int STALE_BOUNDS = -1;

    struct Entry {
        uint64_t first = 0;   // stable key of body 0
        uint64_t second = 0;  // stable key of body 1
        int64_t shapes = 0;   // the child shapes the contacts are between
        btPersistentManifold* manifold = nullptr;
    };

    static void Damp(btRigidBody& body, MotionPrediction& prediction, btScalar timeStep);
    void Join(int a, int b);
    void UpdateActivation(btDispatcher& dispatcher);

    StableKeyFn _stableKey;
    KinematicMoveFn _kinematicMove;
    MotionPredictionFn _motionPrediction;
    uint64_t _derivations = 0;                 // passes of saveKinematicState
    std::vector<btCollisionObject*> _dynamic;  // the dynamic objects, by their index in the islands' sets
    std::vector<char> _islandMoves;            // by island id: a body of it is awake
    std::vector<char> _awakeIslands;           // by island id
    std::vector<btCollisionObject*> _bodies;
    std::vector<Entry> _entries;
    std::vector<btPersistentManifold*> _manifolds;
    std::vector<btTypedConstraint*> _constraints;
};

}  // namespace physics_detail
