#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nearest_poly_cache.h"

namespace {

void AddQuad(std::vector<Vector3>& triangles, float x0, float x1, float z0, float z1, float y) {
    // Wound so that the floor faces up.
    triangles.insert(triangles.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}});
    triangles.insert(triangles.end(), {{x0, y, z0}, {x1, y, z1}, {x1, y, z0}});
}

/// Answers of the cache against Detour's own on a mesh of two floors at different heights with
/// a gap between them: repeated points, more distinct points than the cache keeps, points with no
/// floor near, and points that differ from an earlier one only in the sign of a zero.
TEST(NearestPolyCacheTest, GivesDetoursAnswersForRepeatsEvictionsAndMisses) {
    std::vector<Vector3> triangles;
    AddQuad(triangles, -10, 0, -10, 10, 0);
    AddQuad(triangles, 2, 10, -10, 10, 1);
    std::vector<uint8_t> walkable(triangles.size() / 3, 1);
    std::string error;
    NavMeshPtr mesh = NavMeshBuilder::Build(triangles, walkable, NavMeshBakeSettings{}, error);
    ASSERT_TRUE(mesh) << error;
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    ASSERT_TRUE(dtStatusSucceed(query->init(mesh.get(), 256)));
    dtQueryFilter filter;
    NearestPolyCache cache;
    cache.Reset(query, &filter);

    const float wide[3] = {5, 10, 5};
    const float narrow[3] = {0.5f, 0.5f, 0.5f};
    struct Case {
        Vector3 point;
        const float* extents;
    };
    const Case cases[] = {
        {{-5, 0, 0}, wide}, {{-5, 0, 0}, wide},    {{1, 0.5f, 3}, wide},   {{1, 0.5f, 3}, narrow},
        {{40, 0, 0}, wide}, {{40, 0, 0}, wide},    {{-5, 0, 0}, wide},     {{6, 1, -2}, wide},
        {{0, 0, 0}, wide},  {{-0.0f, 0, 0}, wide}, {{1.2f, 3, 9}, narrow}, {{8, 1, 8}, wide},
        {{-5, 0, 0}, wide}, {{1, 0.5f, 3}, wide},  {{40, 0, 0}, wide},     {{1, 0.5f, 3}, narrow},
    };
    int index = 0;
    for (const Case& c : cases) {
        dtPolyRef expectedRef = 0;
        float expected[3] = {-1, -1, -1};
        query->findNearestPoly(&c.point.x, c.extents, &filter, &expectedRef, expected);
        dtPolyRef ref = 123;
        float nearest[3] = {-1, -1, -1};
        cache.Find(&c.point.x, c.extents, ref, nearest);
        EXPECT_EQ(ref, expectedRef) << "case " << index;
        EXPECT_EQ(std::memcmp(nearest, expected, sizeof nearest), 0) << "case " << index;
        ++index;
    }
    // The second and the sixth ask again what was just asked.
    EXPECT_LT(cache.QueryCount(), index);
    dtFreeNavMeshQuery(query);
}

}  // namespace
