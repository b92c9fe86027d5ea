#include "engine/physics/ordered_dynamics_world.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cstring>

namespace physics_detail {
namespace {

constexpr size_t RESERVED_OBJECTS = 1024;
constexpr size_t RESERVED_MANIFOLDS = 512;

int IslandOf(const btCollisionObject& a, const btCollisionObject& b) {
    return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

// The three floats' bits as one 8-byte and one 4-byte load each: memcmp of 12 bytes stays a
// library call, and these run for every body every step.
bool SameBits(const btVector3& a, const btVector3& b) {
    uint64_t a01, b01;
    uint32_t a2, b2;
    std::memcpy(&a01, a.m_floats, sizeof a01);
    std::memcpy(&b01, b.m_floats, sizeof b01);
    std::memcpy(&a2, a.m_floats + 2, sizeof a2);
    std::memcpy(&b2, b.m_floats + 2, sizeof b2);
    return ((a01 ^ b01) | (a2 ^ b2)) == 0;
}

bool IsZero(const btVector3& v) {
    return v.x() == 0 && v.y() == 0 && v.z() == 0;
}

bool SameBits(const btTransform& a, const btTransform& b) {
    return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis()[0], b.getBasis()[0]) &&
           SameBits(a.getBasis()[1], b.getBasis()[1]) && SameBits(a.getBasis()[2], b.getBasis()[2]);
}

// Bullet's setters count as pose changes, where its own derivation writes the fields directly: an
// object whose bounds were for its pose stays marked so (see UpdateBounds).
template <class Fn>
void KeepingBoundsMark(btCollisionObject& object, const Fn& set) {
    bool current = object.getUserIndex3() == object.getUpdateRevisionInternal();
    set();
    if (current)
        object.setUserIndex3(object.getUpdateRevisionInternal());
}

}  // namespace

OrderedDynamicsWorld::OrderedDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                           btConstraintSolver* solver,
                                           btCollisionConfiguration* configuration, StableKeyFn stableKey,
                                           KinematicMoveFn kinematicMove, MotionPredictionFn motionPrediction)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
      _stableKey(stableKey),
      _kinematicMove(kinematicMove),
      _motionPrediction(motionPrediction) {
    _dynamic.reserve(RESERVED_OBJECTS);
    _islandMoves.reserve(RESERVED_OBJECTS);
    _awakeIslands.reserve(RESERVED_OBJECTS);
    _bodies.reserve(RESERVED_OBJECTS);
    _entries.reserve(RESERVED_MANIFOLDS);
    _manifolds.reserve(RESERVED_MANIFOLDS);
    _constraints.reserve(RESERVED_MANIFOLDS);
}

void OrderedDynamicsWorld::UpdateBounds(btCollisionObject& object) {
    if (BoundsUnread(object))
        return;
    updateSingleAabb(&object);
    object.setUserIndex3(object.getUpdateRevisionInternal());
}

void OrderedDynamicsWorld::updateAabbs() {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject& object = *m_collisionObjects[i];
        if (!object.isActive())
            continue;
        if (object.isStaticOrKinematicObject() &&
            object.getUserIndex3() == object.getUpdateRevisionInternal())
            continue;
        UpdateBounds(object);
    }
}

void OrderedDynamicsWorld::saveKinematicState(btScalar timeStep) {
    // A joint's solver rows read both bodies' velocities; a joint between two kinematic bodies is
    // never solved (it belongs to no island, see solveConstraints). Bullet lists a joint on its
    // bodies only when it keeps them from colliding, so the joints are looked at here.
    ++_derivations;
    if (_kinematicMove) {
        for (int i = 0; i < m_constraints.size(); ++i) {
            btRigidBody& a = m_constraints[i]->getRigidBodyA();
            btRigidBody& b = m_constraints[i]->getRigidBodyB();
            if (a.isStaticOrKinematicObject() && b.isStaticOrKinematicObject())
                continue;
            for (btRigidBody* body : {&a, &b}) {
                if (KinematicMove* move = _kinematicMove(body))
                    move->jointedAt = _derivations;
            }
        }
    }
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
        if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject())
            continue;
        KinematicMove* last = _kinematicMove && !body->getMotionState() ? _kinematicMove(body) : nullptr;
        if (!last || timeStep == 0) {
            body->saveKinematicState(timeStep);
            continue;
        }
        // Bullet's derivation reads the two poses and the step, and writes the velocities (also
        // as the interpolation ones) and the interpolation pose, which ends equal to the pose.
        if (!last->pending && last->known && timeStep == last->step &&
            SameBits(body->getInterpolationWorldTransform(), last->from) &&
            SameBits(body->getWorldTransform(), last->to) &&
            SameBits(body->getLinearVelocity(), last->linear) &&
            SameBits(body->getAngularVelocity(), last->angular) &&
            SameBits(body->getInterpolationLinearVelocity(), last->linear) &&
            SameBits(body->getInterpolationAngularVelocity(), last->angular) &&
            SameBits(body->getInterpolationWorldTransform(), body->getWorldTransform()))
            continue;
        if (BoundsUnread(*body) && last->jointedAt != _derivations) {
            last->from = body->getInterpolationWorldTransform();
            last->to = body->getWorldTransform();
            last->step = timeStep;
            last->known = false;
            last->pending = true;
            KeepingBoundsMark(*body, [&] { body->setInterpolationWorldTransform(last->to); });
            continue;
        }
        last->pending = false;
        last->from = body->getInterpolationWorldTransform();
        body->saveKinematicState(timeStep);
        last->to = body->getWorldTransform();
        last->step = timeStep;
        last->linear = body->getLinearVelocity();
        last->angular = body->getAngularVelocity();
        last->known = true;
    }
}

void OrderedDynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        if (body.isStaticOrKinematicObject())
            continue;
        MotionPrediction* last = _motionPrediction ? _motionPrediction(&body) : nullptr;
        const btVector3& linear = body.getLinearVelocity();
        const btVector3& angular = body.getAngularVelocity();
        // Damping multiplies by a factor in [0, 1]: a zero keeps its bits, sign included.
        bool still = IsZero(linear) && IsZero(angular);
        if (!still) {
            if (last) {
                Damp(body, *last, timeStep);
            } else {
                body.applyDamping(timeStep);
            }
            body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
            continue;
        }
        btTransform& predicted = body.getInterpolationWorldTransform();
        if (last && last->known && timeStep == last->step && SameBits(body.getWorldTransform(), last->from) &&
            SameBits(linear, last->linear) && SameBits(angular, last->angular) &&
            SameBits(predicted, last->to))
            continue;
        body.predictIntegratedTransform(timeStep, predicted);
        if (last) {
            last->from = body.getWorldTransform();
            last->to = predicted;
            last->linear = linear;
            last->angular = angular;
            last->step = timeStep;
            last->known = true;
        }
    }
}

void OrderedDynamicsWorld::Damp(btRigidBody& body, MotionPrediction& prediction, btScalar timeStep) {
    // btRigidBody::applyDamping without additional damping: each velocity times (1 - damping)^step.
    if (body.getLinearDamping() != prediction.linearDamping ||
        body.getAngularDamping() != prediction.angularDamping || timeStep != prediction.dampingStep) {
        prediction.linearDamping = body.getLinearDamping();
        prediction.angularDamping = body.getAngularDamping();
        prediction.dampingStep = timeStep;
        prediction.linearFactor = btPow(btScalar(1) - prediction.linearDamping, timeStep);
        prediction.angularFactor = btPow(btScalar(1) - prediction.angularDamping, timeStep);
    }
    body.setLinearVelocity(body.getLinearVelocity() * prediction.linearFactor);
    body.setAngularVelocity(body.getAngularVelocity() * prediction.angularFactor);
}

void OrderedDynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        // Bullet's own pass for one body, where its prediction is read.
        if (getDispatchInfo().m_useContinuous && body->getCcdSquareMotionThreshold() != 0) {
            createPredictiveContactsInternal(&body, 1, timeStep);
        } else {
            body->setHitFraction(1);
        }
    }
}

void OrderedDynamicsWorld::SettleVelocity(btRigidBody& body, KinematicMove& move) {
    if (!move.pending)
        return;
    move.pending = false;
    // Bullet's own derivation on the poses it would have seen, so the result is its to the bit;
    // the body's poses of now are put back.
    KeepingBoundsMark(body, [&] {
        btTransform pose = body.getWorldTransform();
        btTransform interpolation = body.getInterpolationWorldTransform();
        body.setWorldTransform(move.to);
        body.setInterpolationWorldTransform(move.from);
        body.saveKinematicState(move.step);
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(interpolation);
    });
    move.linear = body.getLinearVelocity();
    move.angular = body.getAngularVelocity();
    move.known = true;
}

void OrderedDynamicsWorld::Join(int a, int b) {
    btUnionFind& sets = m_islandManager->getUnionFind();
    int rootA = sets.find(a), rootB = sets.find(b);
    // unite(p, q) hangs p's set under q's root: the lowest index stays the root, so an island's id
    // does not depend on the order of the joins.
    if (rootA != rootB)
        sets.unite(std::max(rootA, rootB), std::min(rootA, rootB));
}

void OrderedDynamicsWorld::calculateSimulationIslands() {
    // Tags and companion ids as Bullet's island manager leaves them: a dynamic object's tag names
    // its island (the root of its set), a static or kinematic one's is -1.
    _dynamic.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        if (object->isStaticOrKinematicObject()) {
            object->setIslandTag(-1);
            object->setCompanionId(-2);
        } else {
            object->setIslandTag(static_cast<int>(_dynamic.size()));
            object->setCompanionId(-1);
            _dynamic.push_back(object);
        }
        object->setHitFraction(1);
    }
    m_islandManager->initUnionFind(static_cast<int>(_dynamic.size()));
    // The pair cache holds every pair whose padded bounds met at some push; of those only the ones
    // whose present bounds overlap join, so the islands are the same however the bounds were padded.
    btOverlappingPairCache& pairs = *getPairCache();
    const btBroadphasePair* pair = pairs.getOverlappingPairArrayPtr();
    for (int i = 0, n = pairs.getNumOverlappingPairs(); i < n; ++i, ++pair) {
        auto* a = static_cast<const btCollisionObject*>(pair->m_pProxy0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(pair->m_pProxy1->m_clientObject);
        if (a->mergesSimulationIslands() && b->mergesSimulationIslands() &&
            TestAabbAgainstAabb2(pair->m_pProxy0->m_aabbMin, pair->m_pProxy0->m_aabbMax,
                                 pair->m_pProxy1->m_aabbMin, pair->m_pProxy1->m_aabbMax)) {
            Join(a->getIslandTag(), b->getIslandTag());
        }
    }
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
        const btCollisionObject* a = m_predictiveManifolds[i]->getBody0();
        const btCollisionObject* b = m_predictiveManifolds[i]->getBody1();
        if (!a->isStaticOrKinematicObject() && !b->isStaticOrKinematicObject())
            Join(a->getIslandTag(), b->getIslandTag());
    }
    for (int i = 0; i < m_constraints.size(); ++i) {
        const btTypedConstraint& constraint = *m_constraints[i];
        const btRigidBody& a = constraint.getRigidBodyA();
        const btRigidBody& b = constraint.getRigidBodyB();
        if (constraint.isEnabled() && !a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject())
            Join(a.getIslandTag(), b.getIslandTag());
    }
    btUnionFind& sets = m_islandManager->getUnionFind();
    for (size_t i = 0; i < _dynamic.size(); ++i)
        _dynamic[i]->setIslandTag(sets.find(static_cast<int>(i)));
}

void OrderedDynamicsWorld::UpdateActivation(btDispatcher& dispatcher) {
    // Bullet's island pass (btSimulationIslandManager::buildIslands) without the sorted lists of
    // islands and manifolds it makes for its own way of solving: an island none of whose bodies is
    // awake (active or never deactivated) goes to sleep, a sleeping body of another island gets
    // ready to sleep again from the start, and kinematic bodies wake what they touch.
    _islandMoves.assign(_dynamic.size(), 0);
    for (const btCollisionObject* object : _dynamic) {
        int state = object->getActivationState();
        if (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION)
            _islandMoves[static_cast<size_t>(object->getIslandTag())] = 1;
    }
    for (btCollisionObject* object : _dynamic) {
        if (!_islandMoves[static_cast<size_t>(object->getIslandTag())]) {
            object->setActivationState(ISLAND_SLEEPING);
        } else if (object->getActivationState() == ISLAND_SLEEPING) {
            object->setActivationState(WANTS_DEACTIVATION);
            object->setDeactivationTime(0);
        }
    }
    bool skipEmpty = getDispatchInfo().m_deterministicOverlappingPairs;
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        if (skipEmpty && manifold->getNumContacts() == 0)
            continue;
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        bool awakeA = a->getActivationState() != ISLAND_SLEEPING;
        bool awakeB = b->getActivationState() != ISLAND_SLEEPING;
        if (!awakeA && !awakeB)
            continue;
        if (a->isKinematicObject() && awakeA && a->hasContactResponse())
            b->activate();
        if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse())
            a->activate();
    }
}

void OrderedDynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
    btDispatcher* dispatcher = getDispatcher();
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), dispatcher->getNumManifolds());
    UpdateActivation(*dispatcher);

    // Every awake island is solved in one group, as Bullet batches small islands; islands share no
    // moving body, so solving them together gives each the result it would get alone (and the
    // solver's arithmetic for a body does not depend on where in the group it stands).
    _awakeIslands.assign(_dynamic.size(), 0);
    for (const btCollisionObject* object : _dynamic) {
        if (object->isActive())
            _awakeIslands[static_cast<size_t>(object->getIslandTag())] = 1;
    }
    _bodies.clear();
    for (btCollisionObject* object : _dynamic) {
        if (_awakeIslands[static_cast<size_t>(object->getIslandTag())])
            _bodies.push_back(object);
    }
    auto awake = [this](int island) {
        return island >= 0 && _awakeIslands[static_cast<size_t>(island)] != 0;
    };

    _entries.clear();
    for (int i = 0, n = dispatcher->getNumManifolds(); i < n; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() == 0)
            continue;  // gives the solver nothing to do
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        if (!dispatcher->needsResponse(a, b) || !awake(IslandOf(*a, *b)))
            continue;
        // Every point of a manifold is between the same two child shapes (-1 where the object is
        // one shape or a mesh, whose index names a triangle).
        const btManifoldPoint& point = manifold->getContactPoint(0);
        auto child = [](const btCollisionObject& object, int index) {
            return object.getCollisionShape()->isCompound() ? index : -1;
        };
        Entry entry;
        entry.first = _stableKey(a);
        entry.second = _stableKey(b);
        entry.shapes = static_cast<int64_t>(child(*a, point.m_index0)) << 32 |
                       static_cast<uint32_t>(child(*b, point.m_index1));
        entry.manifold = manifold;
        _entries.push_back(entry);
    }
    std::sort(_entries.begin(), _entries.end(), [](const Entry& x, const Entry& y) {
        if (x.first != y.first)
            return x.first < y.first;
        if (x.second != y.second)
            return x.second < y.second;
        return x.shapes < y.shapes;
    });
    _manifolds.clear();
    for (const Entry& entry : _entries)
        _manifolds.push_back(entry.manifold);

    // Joints in the order they were added, as Bullet keeps them.
    _constraints.clear();
    for (int i = 0; i < m_constraints.size(); ++i) {
        btTypedConstraint* constraint = m_constraints[i];
        if (awake(IslandOf(constraint->getRigidBodyA(), constraint->getRigidBodyB())))
            _constraints.push_back(constraint);
    }

    m_constraintSolver->solveGroup(_bodies.data(), static_cast<int>(_bodies.size()), _manifolds.data(),
                                   static_cast<int>(_manifolds.size()), _constraints.data(),
                                   static_cast<int>(_constraints.size()), solverInfo, m_debugDrawer,
                                   dispatcher);
    m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

}  // namespace physics_detail
