/*
 * Bakes level triangles into a Detour navigation mesh in two stages. BakeTile runs the Recast
 * steps, from voxels through regions and contours to polygons, and packs the result into plain
 * bytes; FromTile turns such bytes into a live mesh, and Build chains the two. Each Recast step
 * consumes the previous one's result, so their order is fixed. Failure shows as an empty tile or a
 * null mesh, with the reason in `error`.
 */
#include "engine/navigation/nav_mesh_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>

namespace {

// Polygons of the walkable area get this flag; Detour's default filter skips flag 0.
constexpr unsigned short WALK_FLAG = 1;

// Ties each Recast object to its own free function, so every early return in BakeTile releases
// what was allocated so far.
template <class T, void (*Free)(T*)>
struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using Compact =
    std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using Contours = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using Detail = std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

}  // namespace

void NavMeshDeleter::operator()(dtNavMesh* mesh) const {
    dtFreeNavMesh(mesh);
}

namespace NavMeshBuilder {

NavMeshPtr Build(const std::vector<Vector3>& triangles, const std::vector<uint8_t>& walkable,
                 const NavMeshBakeSettings& settings, std::string& error) {
    std::vector<unsigned char> tile = BakeTile(triangles, walkable, settings, error);
    return tile.empty() ? nullptr : FromTile(tile, error);
}

// Expects three vertices per triangle and at least one walkable flag for each triangle.
std::vector<unsigned char> BakeTile(const std::vector<Vector3>& triangles,
                                    const std::vector<uint8_t>& walkable, const NavMeshBakeSettings& s,
                                    std::string& error) {
    const int triangleCount = static_cast<int>(triangles.size() / 3);
    if (triangleCount == 0) {
        error = "no walkable geometry";
        return {};
    }
    // Recast reads the vertices as a flat float array, so Vector3 must stay exactly three packed
    // floats.
    const float* verts = &triangles[0].x;
    const int vertexCount = triangleCount * 3;
    std::vector<int> indices(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
        indices[static_cast<size_t>(i)] = i;

    // Floors are the walkable triangles gentle enough to stand on; everything else only blocks.
    const float minUp = std::cos(s.maxSlope * Math::DEG2RAD);
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), RC_NULL_AREA);
    for (int t = 0; t < triangleCount; ++t) {
        if (!walkable[static_cast<size_t>(t)])
            continue;
        const Vector3& a = triangles[static_cast<size_t>(t) * 3];
        Vector3 n = Math::Normalized(Math::Cross(triangles[static_cast<size_t>(t) * 3 + 1] - a,
                                                 triangles[static_cast<size_t>(t) * 3 + 2] - a));
        // n.y is the cosine of the slope. With maxSlope 45 the bound is about 0.707: a 30° floor
        // (0.866) passes, a 60° one (0.5) only blocks. Winding matters too, since a floor wound to
        // face down has a negative n.y.
        if (n.y > minUp)
            areas[static_cast<size_t>(t)] = RC_WALKABLE_AREA;
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Sizes become whole cells, rounded against the agent: height and radius up, climb down. With
    // cellHeight 0.2, a height of 1.5 becomes 8 cells and a climb of 0.5 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    // 12 world units expressed in cells: 48 at a cell size of 0.25.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas count cells, so their world size follows cellSize: 64 cells cover 4 square
    // units at 0.25. Smaller isolated regions are dropped.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour's own limit per polygon; dtCreateNavMeshData refuses more.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = 1.0f * cfg.ch;
    rcCalcBounds(verts, vertexCount, cfg.bmin, cfg.bmax);
    // Room above the highest floor for the agents standing on it.
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    Heightfield solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
        !rcRasterizeTriangles(&ctx, verts, vertexCount, indices.data(), areas.data(), triangleCount, *solid,
                              cfg.walkableClimb)) {
        error = "could not rasterise the level geometry";
        return {};
    }
    // Runs before the ledge filter, because it can turn spans walkable again and would otherwise
    // undo that filter's result.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Compact compact(rcAllocCompactHeightfield());
    // Erosion comes before the regions, so they cover only places where the agent's centre fits.
    // With a radius of 2 cells, a straight corridor 5 cells wide keeps a strip of 1.
    if (!compact ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact) || !rcBuildDistanceField(&ctx, *compact) ||
        !rcBuildRegions(&ctx, *compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "could not build walkable regions";
        return {};
    }
    Contours contours(rcAllocContourSet());
    PolyMesh polys(rcAllocPolyMesh());
    Detail detail(rcAllocPolyMeshDetail());
    if (!contours || !polys || !detail ||
        !rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours) ||
        !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys) ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *compact, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *detail)) {
        error = "could not build nav mesh polygons";
        return {};
    }
    if (polys->npolys == 0) {
        error = "no floor wide enough for an agent";
        return {};
    }
    for (int i = 0; i < polys->npolys; ++i) {
        polys->flags[i] = polys->areas[i] == RC_WALKABLE_AREA ? WALK_FLAG : 0;
    }

    // The params only point into polys and detail, which must live until dtCreateNavMeshData
    // returns. Agent sizes are in world units here, not in cells as in cfg.
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        error = "could not pack the nav mesh (too many vertices for one tile?)";
        return {};
    }
    // Copied out so that callers hold an ordinary vector; Detour's buffer has to go back through
    // dtFree.
    std::vector<unsigned char> tile(data, data + dataSize);
    dtFree(data);
    return tile;
}

NavMeshPtr FromTile(const std::vector<unsigned char>& tile, std::string& error) {
    // The mesh owns its copy of the data and frees it with Detour's allocator.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!data || !mesh) {
        // Either allocation may have failed; dtFree ignores null.
        dtFree(data);
        error = "could not initialise the nav mesh";
        return nullptr;
    }
    std::memcpy(data, tile.data(), tile.size());
    // DT_TILE_FREE_DATA hands the buffer to the mesh only when init succeeds. After a failure it
    // still belongs to this function, hence the dtFree below.
    if (dtStatusFailed(mesh->init(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA))) {
        dtFree(data);
        error = "could not initialise the nav mesh";
        return nullptr;
    }
    return mesh;
}

}  // namespace NavMeshBuilder
