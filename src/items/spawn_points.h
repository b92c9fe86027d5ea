#pragma once
/// The spawn points of a spawner: the active children (at any depth) of its points' parent.

#include <vector>

#include "platform/scene.h"

namespace SpawnPoints {
/// Replaces `points` with the active descendants of `parent` (none when the parent is unset).
void Collect(Transform* parent, std::vector<Ref<Transform>>& points);
}  // namespace SpawnPoints
