#pragma once
/// Cuts a closed convex mesh into convex pieces with random planes through the largest piece, and
/// closes every cut with a cap, so that each piece is a solid of its own.

#include <cstdint>
#include <vector>

#include "platform/math.h"

/// A closed triangle soup: three corners per triangle, wound so that (b − a) × (c − a) points out.
struct MeshPiece {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;  // one per corner

    void BoundsOf(Vector3& min, Vector3& max) const;
    /// Enclosed volume (positive for a closed, outward-wound piece).
    float Volume() const;
};

namespace ConvexSlicer {
/// Splits `piece` by the plane dot(normal, p) = offset into the part in front of it (where the
/// normal points) and the part behind; either may come out empty.
void Split(const MeshPiece& piece, const Vector3& normal, float offset, MeshPiece& front, MeshPiece& back);
/// Cuts `whole` into `count` pieces (fewer if a piece cannot be cut further); the same seed
/// gives the same pieces.
std::vector<MeshPiece> Slice(const MeshPiece& whole, int count, uint32_t seed);
}  // namespace ConvexSlicer
