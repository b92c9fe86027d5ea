#pragma once
/// Small helpers shared by the parts of PhysicsWorld (the step, bodies, colliders, joints).

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics/physics_state.h"

namespace physics_detail {

constexpr float SAME_POSE_EPSILON = 1e-5f;

inline bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > SAME_POSE_EPSILON * SAME_POSE_EPSILON)
        return false;
    for (int r = 0; r < 3; ++r) {
        if ((a.getBasis()[r] - b.getBasis()[r]).length2() > SAME_POSE_EPSILON * SAME_POSE_EPSILON)
            return false;
    }
    return true;
}

inline bool IsDynamic(const BodyState* body) {
    return body && !body->component->IsKinematic();
}

// Removes an item from a registered list in O(1); the item knows its index.
template <class T>
void SwapRemove(std::vector<T*>& list, T* item) {
    size_t index = item->listIndex;
    list[index] = list.back();
    list[index]->listIndex = index;
    list.pop_back();
}

// Drops a component's state (the component is going) and clears the component's link to it.
template <class T>
void EraseState(std::vector<std::unique_ptr<T>>& states, T*& link) {
    T* state = link;
    link = nullptr;
    auto it = std::find_if(states.begin(), states.end(), [state](const auto& p) { return p.get() == state; });
    if (it != states.end()) {
        *it = std::move(states.back());
        states.pop_back();
    }
}

}  // namespace physics_detail
