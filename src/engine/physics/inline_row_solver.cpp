#include "engine/physics/inline_row_solver.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The library's count of split penetration rows solved (it declares it in no header).
extern int gNumSplitImpulseRecoveries;

namespace physics_detail {
namespace {

// Four floats side by side: lane for lane the same single-precision multiplies and adds as
// btVector3's (whose fourth float is never read back).
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes Load(const btVector3& v) {
    Lanes lanes;
    std::memcpy(&lanes, v.m_floats, sizeof lanes);
    return lanes;
}

// Writes x, y and z of `sum`, keeping the fourth float of `old` (v as loaded): btVector3's
// operators touch x, y and z only. One 16-byte store, so that the next row's load of v is forwarded
// from it.
inline void Store(btVector3& v, Lanes old, Lanes sum) {
#if defined(__SSE__)
    __m128 high = _mm_shuffle_ps(sum, old, _MM_SHUFFLE(3, 3, 2, 2));   // sum z, sum z, old w, old w
    Lanes lanes = _mm_shuffle_ps(sum, high, _MM_SHUFFLE(2, 0, 1, 0));  // sum x, y, z, old w
#else
    Lanes lanes = __builtin_shufflevector(sum, old, 0, 1, 2, 7);
#endif
    std::memcpy(v.m_floats, &lanes, sizeof lanes);
}

inline Lanes Splat(float value) {
    return Lanes{value, value, value, value};
}

// Bullet's internalApplyImpulse (and internalApplyPushImpulse, on the push and turn velocities):
// v += (component * impulse) * linearFactor, w += angular * (impulse * angularFactor).
inline void Apply(const btSolverBody& body, btVector3& linearVelocity, btVector3& angularVelocity,
                  Lanes linearComponent, const btVector3& angularComponent, Lanes impulse) {
    if (!body.m_originalBody)
        return;
    Lanes linear = linearComponent * impulse * Load(body.m_linearFactor);
    Lanes oldLinear = Load(linearVelocity);
    Store(linearVelocity, oldLinear, oldLinear + linear);
    Lanes angular = Load(angularComponent) * (impulse * Load(body.m_angularFactor));
    Lanes oldAngular = Load(angularVelocity);
    Store(angularVelocity, oldAngular, oldAngular + angular);
}

enum class RowKind {
    Generic,     // clamped to both limits (joints, friction)
    LowerLimit,  // clamped below only (contacts)
    Push,        // a contact's split penetration row, on the push and turn velocities
};

// One row, operation for operation the library's scalar row function of its kind: each dot product
// is (x + y) + z, the four of a row summed side by side; the residual is a double quotient rounded
// to float, as there.
template <RowKind KIND>
inline btScalar Row(btSolverBody& bodyA, btSolverBody& bodyB, const btSolverConstraint& c) {
    constexpr bool PUSH = KIND == RowKind::Push;
    btVector3& linearVelocityA = PUSH ? bodyA.m_pushVelocity : bodyA.m_deltaLinearVelocity;
    btVector3& angularVelocityA = PUSH ? bodyA.m_turnVelocity : bodyA.m_deltaAngularVelocity;
    btVector3& linearVelocityB = PUSH ? bodyB.m_pushVelocity : bodyB.m_deltaLinearVelocity;
    btVector3& angularVelocityB = PUSH ? bodyB.m_turnVelocity : bodyB.m_deltaAngularVelocity;
    btScalar& applied = PUSH ? c.m_appliedPushImpulse : c.m_appliedImpulse;
    const btScalar rhs = PUSH ? c.m_rhsPenetration : c.m_rhs;
    btScalar deltaImpulse = 0.f;
    if (PUSH) {
        if (!rhs)
            return static_cast<btScalar>(deltaImpulse * (1. / c.m_jacDiagABInv));
        ++gNumSplitImpulseRecoveries;
    }
    deltaImpulse = rhs - btScalar(applied) * c.m_cfm;
    Lanes linearA = Load(c.m_contactNormal1) * Load(linearVelocityA);
    Lanes angularA = Load(c.m_relpos1CrossNormal) * Load(angularVelocityA);
    Lanes linearB = Load(c.m_contactNormal2) * Load(linearVelocityB);
    Lanes angularB = Load(c.m_relpos2CrossNormal) * Load(angularVelocityB);
    // Transposed: lane k of xs, ys and zs holds the x, y and z products of the k-th dot product.
    Lanes lowA = __builtin_shufflevector(linearA, angularA, 0, 4, 1, 5);
    Lanes lowB = __builtin_shufflevector(linearB, angularB, 0, 4, 1, 5);
    Lanes highA = __builtin_shufflevector(linearA, angularA, 2, 6, 3, 7);
    Lanes highB = __builtin_shufflevector(linearB, angularB, 2, 6, 3, 7);
    Lanes xs = __builtin_shufflevector(lowA, lowB, 0, 1, 4, 5);
    Lanes ys = __builtin_shufflevector(lowA, lowB, 2, 3, 6, 7);
    Lanes zs = __builtin_shufflevector(highA, highB, 0, 1, 4, 5);
    Lanes dots = xs + ys + zs;
    const btScalar deltaVel1Dotn = dots[0] + dots[1];
    const btScalar deltaVel2Dotn = dots[2] + dots[3];
    deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
    deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
    const btScalar sum = btScalar(applied) + deltaImpulse;
    if (sum < c.m_lowerLimit) {
        deltaImpulse = c.m_lowerLimit - applied;
        applied = c.m_lowerLimit;
    } else if (KIND == RowKind::Generic && sum > c.m_upperLimit) {
        deltaImpulse = c.m_upperLimit - applied;
        applied = c.m_upperLimit;
    } else {
        applied = sum;
    }
    Lanes impulse = Splat(deltaImpulse);
    Apply(bodyA, linearVelocityA, angularVelocityA, Load(c.m_contactNormal1) * Load(bodyA.m_invMass),
          c.m_angularComponentA, impulse);
    Apply(bodyB, linearVelocityB, angularVelocityB, Load(c.m_contactNormal2) * Load(bodyB.m_invMass),
          c.m_angularComponentB, impulse);
    return static_cast<btScalar>(deltaImpulse * (1. / c.m_jacDiagABInv));
}

inline btScalar RowGeneric(btSolverBody& bodyA, btSolverBody& bodyB, const btSolverConstraint& c) {
    return Row<RowKind::Generic>(bodyA, bodyB, c);
}

inline btScalar RowLowerLimit(btSolverBody& bodyA, btSolverBody& bodyB, const btSolverConstraint& c) {
    return Row<RowKind::LowerLimit>(bodyA, bodyB, c);
}

}  // namespace

bool InlineRowSolver::Inlines(const btContactSolverInfo& info) {
    // Bullet's iteration reads these two modes; its other modes change only the setup of the rows.
    constexpr int OWN_LOOP = SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
    return (info.m_solverMode & OWN_LOOP) == 0 &&
           m_resolveSingleConstraintRowGeneric == getScalarConstraintRowSolverGeneric() &&
           m_resolveSingleConstraintRowLowerLimit == getScalarConstraintRowSolverLowerLimit();
}

InlineRowSolver::InlineRowSolver() : _scalarPush(m_resolveSplitPenetrationImpulse) {}

void InlineRowSolver::solveGroupCacheFriendlySplitImpulseIterations(
    btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
    btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* debugDrawer) {
    if (m_resolveSplitPenetrationImpulse != _scalarPush)
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    if (!info.m_splitImpulse)
        return;
    const int contacts = m_tmpSolverContactConstraintPool.size();
    btSolverBody* solverBodies = contacts ? &m_tmpSolverBodyPool[0] : nullptr;
    const btSolverConstraint* pool = contacts ? &m_tmpSolverContactConstraintPool[0] : nullptr;
    const int* order = contacts ? &m_orderTmpConstraintPool[0] : nullptr;
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        btScalar leastSquaresResidual = 0.f;
        for (int j = 0; j < contacts; ++j) {
            const btSolverConstraint& row = pool[order[j]];
            btScalar residual =
                Row<RowKind::Push>(solverBodies[row.m_solverBodyIdA], solverBodies[row.m_solverBodyIdB], row);
            leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
        }
        if (leastSquaresResidual <= info.m_leastSquaresResidualThreshold ||
            iteration >= info.m_numIterations - 1)
            break;
    }
}

btScalar InlineRowSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
    if (!Inlines(info))
        return btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, numBodies,
                                                                         manifolds, numManifolds, constraints,
                                                                         numConstraints, info, debugDrawer);

    btScalar leastSquaresResidual = 0.f;
    const auto keep = [&leastSquaresResidual](btScalar residual) {
        leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
    };

    {
        const int rows = m_tmpSolverNonContactConstraintPool.size();
        btSolverBody* solverBodies = rows ? &m_tmpSolverBodyPool[0] : nullptr;
        btSolverConstraint* pool = rows ? &m_tmpSolverNonContactConstraintPool[0] : nullptr;
        const int* order = rows ? &m_orderNonContactConstraintPool[0] : nullptr;
        for (int j = 0; j < rows; ++j) {
            btSolverConstraint& row = pool[order[j]];
            if (iteration < row.m_overrideNumSolverIterations)
                keep(RowGeneric(solverBodies[row.m_solverBodyIdA], solverBodies[row.m_solverBodyIdB], row));
        }
    }

    if (iteration >= info.m_numIterations)
        return leastSquaresResidual;

    // A joint's own solving hook (empty for Bullet's joints); finding a solver body may add the
    // shared fixed one, so the body pool is looked up again after this.
    for (int j = 0; j < numConstraints; ++j) {
        if (constraints[j]->isEnabled()) {
            int bodyA = getOrInitSolverBody(constraints[j]->getRigidBodyA(), info.m_timeStep);
            int bodyB = getOrInitSolverBody(constraints[j]->getRigidBodyB(), info.m_timeStep);
            constraints[j]->solveConstraintObsolete(m_tmpSolverBodyPool[bodyA], m_tmpSolverBodyPool[bodyB],
                                                    info.m_timeStep);
        }
    }

    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    const int rollings = m_tmpSolverContactRollingFrictionConstraintPool.size();
    if (contacts == 0 && frictions == 0 && rollings == 0)
        return leastSquaresResidual;
    btSolverBody* solverBodies = &m_tmpSolverBodyPool[0];
    btSolverConstraint* contactPool = contacts ? &m_tmpSolverContactConstraintPool[0] : nullptr;

    {
        const int* order = contacts ? &m_orderTmpConstraintPool[0] : nullptr;
        for (int j = 0; j < contacts; ++j) {
            const btSolverConstraint& row = contactPool[order[j]];
            keep(RowLowerLimit(solverBodies[row.m_solverBodyIdA], solverBodies[row.m_solverBodyIdB], row));
        }
    }

    if (frictions) {
        btSolverConstraint* pool = &m_tmpSolverContactFrictionConstraintPool[0];
        const int* order = &m_orderFrictionConstraintPool[0];
        for (int j = 0; j < frictions; ++j) {
            btSolverConstraint& row = pool[order[j]];
            btScalar totalImpulse = contactPool[row.m_frictionIndex].m_appliedImpulse;
            if (totalImpulse > btScalar(0)) {
                row.m_lowerLimit = -(row.m_friction * totalImpulse);
                row.m_upperLimit = row.m_friction * totalImpulse;
                keep(RowGeneric(solverBodies[row.m_solverBodyIdA], solverBodies[row.m_solverBodyIdB], row));
            }
        }
    }

    if (rollings) {
        btSolverConstraint* pool = &m_tmpSolverContactRollingFrictionConstraintPool[0];
        for (int j = 0; j < rollings; ++j) {
            btSolverConstraint& row = pool[j];
            btScalar totalImpulse = contactPool[row.m_frictionIndex].m_appliedImpulse;
            if (totalImpulse > btScalar(0)) {
                btScalar magnitude = row.m_friction * totalImpulse;
                if (magnitude > row.m_friction)
                    magnitude = row.m_friction;
                row.m_lowerLimit = -magnitude;
                row.m_upperLimit = magnitude;
                keep(RowGeneric(solverBodies[row.m_solverBodyIdA], solverBodies[row.m_solverBodyIdB], row));
            }
        }
    }
    return leastSquaresResidual;
}

}  // namespace physics_detail
