/*
 * Checks the slicer that cuts a convex mesh by planes into smaller solids. Volume is the main
 * evidence: the parts have to add up to the whole, and a volume that stays the same when the piece
 * is moved shows a closed surface. Most tests cut the cube from UnitCube, with one plane through
 * Split or into a given number of pieces through Slice, and the last repeats this with the
 * built-in primitives.
 */
#include <gtest/gtest.h>

#include "case_name.h"
#include "engine/fracture/convex_slicer.h"
#include "engine_fixture.h"
#include "platform/rendering.h"

namespace {

/// The unit cube around the origin as a closed, outward-wound soup.
MeshPiece UnitCube() {
    MeshPiece cube;
    // Corners 0 to 3 lie on the side at z -0.5 and corners 4 to 7 opposite them in the same order.
    // The faces below list their corners so that the normals point outward, which keeps the volume
    // positive.
    const Vector3 corner[8] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                               {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& f : faces) {
        for (int tri : {0, 1}) {
            // Each square becomes two triangles around its first corner: 0, 3, 2, 1 gives 0, 3, 2
            // and 0, 2, 1. Positions are repeated for each triangle, 36 in all, with one uv for
            // each.
            int idx[3] = {f[0], f[1 + tri], f[2 + tri]};
            for (int i : idx) {
                cube.positions.push_back(corner[i]);
                cube.uvs.push_back({0, 0});
            }
        }
    }
    return cube;
}

/// The enclosed volume of a closed surface does not depend on where the origin is; an open one does.
bool IsClosed(const MeshPiece& piece) {
    MeshPiece moved = piece;
    for (Vector3& p : moved.positions)
        p += Vector3{3, -2, 5};
    // With one side missing the result would differ clearly: for a side of area 1 facing y, the
    // shift of 2 along y changes the volume by about 0.67.
    return std::fabs(moved.Volume() - piece.Volume()) < 1e-3f;
}

// The offset is the plane's distance from the origin along the unit normal, and frontVolume is the
// share on the side the normal points to. AcrossX cuts at x 0.2 and leaves 0.3 of the cube in
// front.
struct CutCase {
    const char* name;
    Vector3 normal;
    float offset;
    float frontVolume;
};

class SplitTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(SplitTest, BothHalvesAreClosedAndShareTheVolume) {
    MeshPiece front, back;
    // The cases give normals such as 1, 1, 0 for readability; the offset only works as a distance
    // once they have length one.
    Vector3 n = Math::Normalized(GetParam().normal);
    ConvexSlicer::Split(UnitCube(), n, GetParam().offset, front, back);
    EXPECT_NEAR(front.Volume(), GetParam().frontVolume, 1e-4f);
    EXPECT_NEAR(back.Volume(), 1 - GetParam().frontVolume, 1e-4f);
    EXPECT_TRUE(IsClosed(front));
    EXPECT_TRUE(IsClosed(back));
    for (const Vector3& p : front.positions)
        EXPECT_GE(Math::Dot(n, p) - GetParam().offset, -1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Planes, SplitTest,
    ::testing::Values(CutCase{"AcrossX", {1, 0, 0}, 0.2f, 0.3f}, CutCase{"Middle", {0, 1, 0}, 0, 0.5f},
                      CutCase{"Diagonal", {1, 1, 0}, 0, 0.5f},
                      // Through three corners: the corner tetrahedron holds a sixth of the cube.
                      CutCase{"CornerOff", {1, 1, 1}, 0.5f / 1.7320508f, 1.0f / 6.0f}),
    CaseName());

TEST(ConvexSlicerTest, PlaneMissingThePieceLeavesOneSideEmpty) {
    MeshPiece front, back;
    // The plane lies at y 2, above the cube's top at 0.5, so the whole cube is behind it.
    ConvexSlicer::Split(UnitCube(), {0, 1, 0}, 2.0f, front, back);
    EXPECT_TRUE(front.positions.empty());
    EXPECT_NEAR(back.Volume(), 1.0f, 1e-5f);
}

TEST(ConvexSlicerTest, SliceMakesTheCountOfPiecesThatFillTheWhole) {
    for (int count : {2, 5, 8, 16}) {
        std::vector<MeshPiece> pieces = ConvexSlicer::Slice(UnitCube(), count, 7);
        ASSERT_EQ(static_cast<int>(pieces.size()), count);
        float total = 0;
        for (const MeshPiece& piece : pieces) {
            // Sixteen pieces average about 0.06, so this limit rules out slivers without asking
            // for equal sizes.
            EXPECT_GT(piece.Volume(), 0.01f) << count << " pieces";
            EXPECT_TRUE(IsClosed(piece)) << count << " pieces";
            total += piece.Volume();
        }
        EXPECT_NEAR(total, 1.0f, 1e-3f) << count << " pieces";
    }
}

// The last argument is the seed. Equal seeds have to give identical positions, compared exactly,
// and another seed a different cut.
TEST(ConvexSlicerTest, SameSeedSamePieces) {
    auto a = ConvexSlicer::Slice(UnitCube(), 6, 3);
    auto b = ConvexSlicer::Slice(UnitCube(), 6, 3);
    auto c = ConvexSlicer::Slice(UnitCube(), 6, 4);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].positions, b[i].positions);
    EXPECT_NE(a[0].positions, c[0].positions);
}

class PrimitiveSliceTest : public EngineFixture {};

TEST_F(PrimitiveSliceTest, BuiltInPrimitivesCutIntoSolidPieces) {
    for (const char* name : {"Box", "Sphere", "Cylinder", "Capsule"}) {
        std::shared_ptr<Mesh> mesh = Mesh::Primitive(name);
        ASSERT_TRUE(mesh) << name;
        MeshPiece whole;
        // The slicer takes a plain list of triangles, so the shared vertices are written out once
        // for each index.
        for (uint32_t index : mesh->indices) {
            whole.positions.push_back(mesh->vertices[index].position);
            whole.uvs.push_back(mesh->vertices[index].uv);
        }
        float volume = whole.Volume();
        ASSERT_GT(volume, 0) << name << " is wound outward";
        float total = 0;
        for (const MeshPiece& piece : ConvexSlicer::Slice(whole, 8, 1))
            total += piece.Volume();
        // Round shapes are compared with the volume of their own faceted mesh, not with the ideal
        // solid, and the tolerance grows with that volume.
        EXPECT_NEAR(total, volume, volume * 1e-3f) << name;
    }
}

}  // namespace
