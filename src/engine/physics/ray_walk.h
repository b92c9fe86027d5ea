#pragma once
/// The broadphase walk of the ray queries: the proxies whose bounds a ray crosses, in the order
/// btDbvtBroadphase::rayTest hands them over (its dynamic tree, then its fixed one; depth first,
/// second child first; the same slab test), so equally near hits are settled as Bullet's walk
/// settles them. The callback is called directly where Bullet's walk makes a virtual call per leaf.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <vector>

namespace physics_detail {

/// `callback` gives the ray's inverse direction, signs and length as Bullet's ray callbacks do
/// (a btBroadphaseRayCallback); `stack` is the caller's, sized once (it doubles when a tree is deeper).
template <class Callback>
void WalkRay(const btDbvtBroadphase& broadphase, const btVector3& from, Callback& callback,
             std::vector<const btDbvtNode*>& stack) {
    if (stack.size() < 2)
        stack.resize(2);
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root)
            continue;
        size_t depth = 1;
        stack[0] = tree.m_root;
        do {
            const btDbvtNode* node = stack[--depth];
            btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
            btScalar tmin = 1;
            if (!btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0,
                            callback.m_lambda_max))
                continue;
            if (node->isinternal()) {
                if (depth + 2 > stack.size())
                    stack.resize(stack.size() * 2);
                stack[depth++] = node->childs[0];
                stack[depth++] = node->childs[1];
            } else {
                callback.process(static_cast<const btBroadphaseProxy*>(node->data));
            }
        } while (depth > 0);
    }
}

}  // namespace physics_detail
