#pragma once
/// Bakes a Detour nav mesh from world triangles with Recast: walkable triangles become floor,
/// the others only block (they take room and cut holes under themselves).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

class dtNavMesh;

/// Agent size and voxel resolution of a bake.
struct NavMeshBakeSettings {
    float cellSize = 0.1f;
    float cellHeight = 0.05f;
    float agentRadius = 0.4f;  // floor closer than this to an edge or obstacle is left out
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float maxSlope = 45.0f;  // degrees
};

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

namespace NavMeshBuilder {
/// `triangles` holds three points per triangle, wound so that floors face up; `walkable` one flag
/// per triangle. Returns nullptr (with `error` set) when nothing walkable remains.
NavMeshPtr Build(const std::vector<Vector3>& triangles, const std::vector<uint8_t>& walkable,
                 const NavMeshBakeSettings& settings, std::string& error);
/// The same bake as Detour's packed tile data (what a nav mesh is made from); empty with `error`
/// set when nothing walkable remains.
std::vector<unsigned char> BakeTile(const std::vector<Vector3>& triangles,
                                    const std::vector<uint8_t>& walkable, const NavMeshBakeSettings& settings,
                                    std::string& error);
/// A nav mesh of one tile made from packed tile data; nullptr (with `error` set) when Detour refuses it.
NavMeshPtr FromTile(const std::vector<unsigned char>& tile, std::string& error);
}  // namespace NavMeshBuilder
