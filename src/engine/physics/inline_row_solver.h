#pragma once
/// Bullet's sequential-impulse solver with its iteration loops tightened: the rows of a step (and the
/// split penetration rows) are solved by the very arithmetic of the library's own row functions, in
/// the same order, but inline rather than through a member call and a function pointer per row.
/// Wherever the solver is set to something else (other row functions, random or interleaved order)
/// Bullet's own loop runs.

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace physics_detail {

class InlineRowSolver : public btSequentialImpulseConstraintSolver {
public:
    InlineRowSolver();

    /// Whether the next iterations run the inline loop (the library's scalar row functions are set
    /// and the order is neither random nor interleaved); otherwise Bullet's loop runs.
    bool Inlines(const btContactSolverInfo& info);

protected:
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info,
                                                       btIDebugDraw* debugDrawer) override;
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds,
                                  btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

private:
    // The split penetration function Bullet sets up first, its scalar one (it has no getter).
    btSingleConstraintRowSolver _scalarPush;
};

}  // namespace physics_detail
