/*
 * Collects world triangles from the active, solid colliders, with one walkable flag per triangle,
 * and hashes both lists into a fingerprint. Scan starts over each time, and the hash depends on
 * the order and exact bits of the data.
 */
#include "engine/navigation/level_geometry.h"

#include <cstring>

#include "engine/core/world.h"
#include "platform/component_cast.h"
#include "platform/physics.h"

namespace {
constexpr uint64_t FNV_OFFSET = 1469598103934665603ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

void Mix(uint64_t& hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= FNV_PRIME;
    }
}
}  // namespace

void LevelGeometry::Scan() {
    _triangles.clear();
    _walkable.clear();
    _floorTriangles = 0;
    for (Component* component : World::Behaviours()) {
        // Every component is asked: the cast keeps its answer per type instead of walking the bases.
        auto* collider = component_cast::To<Collider>(component);
        if (!collider || !collider->IsActiveAndEnabled() || collider->IsTrigger())
            continue;
        // A walkable collider counts as floor even with a rigidbody attached.
        bool walkable = collider->IsWalkable();
        // Moving bodies (items, characters) never shape the floor.
        if (!walkable && collider->AttachedRigidbody())
            continue;
        size_t before = _triangles.size();
        collider->AppendWorldTriangles(_triangles);
        // Three vertices make a triangle: 36 appended vertices add 12 flags, which keeps the two
        // lists in step.
        size_t added = (_triangles.size() - before) / 3;
        _walkable.insert(_walkable.end(), added, walkable ? 1 : 0);
        if (walkable)
            _floorTriangles += added;
    }
    _fingerprint = FNV_OFFSET;
    if (!_triangles.empty())
        Mix(_fingerprint, _triangles.data(), _triangles.size() * sizeof(Vector3));
    // Flags are hashed too, so making a collider walkable without moving it changes the
    // fingerprint.
    if (!_walkable.empty())
        Mix(_fingerprint, _walkable.data(), _walkable.size());
}
