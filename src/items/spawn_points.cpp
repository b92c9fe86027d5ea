#include "items/spawn_points.h"

namespace SpawnPoints {
void Collect(Transform* parent, std::vector<Ref<Transform>>& points) {
    points.clear();
    if (!parent)
        return;
    // Inactive points (and points under inactive ones) are left out for good.
    std::vector<Transform*> found;
    parent->GetGameObject().GetComponentsInChildren<Transform>(found);
    for (Transform* point : found) {
        if (point != parent)
            points.emplace_back(point);
    }
}
}  // namespace SpawnPoints
