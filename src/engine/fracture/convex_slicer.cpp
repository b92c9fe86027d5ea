/*
 * Slices a convex triangle soup into smaller closed pieces. Slice repeatedly takes the piece with
 * the largest bounds and hands it to Split, which sorts corners by signed distance to the plane,
 * adds the clipped polygons to front and back through AddPolygon and collects the points on the
 * plane. AddCap then closes both sides with the hull of those points, which is right only for
 * convex input, as a hull would bridge any hollow. The random choices come from one Sequence, so
 * the number and order of its draws shape the result.
 */
#include "engine/fracture/convex_slicer.h"

#include <algorithm>
#include <cmath>

namespace {

// Corners this close to a cutting plane count as lying on it.
constexpr float ON_PLANE = 1e-5f;
// A piece thinner than this along its longest axis is not cut again.
constexpr float MIN_EXTENT = 1e-3f;
// The cut normals lean at most this far (radians) from the piece's longest axis.
constexpr float MAX_TILT = 0.6f;

struct Corner {
    Vector3 position;
    Vector2 uv;
};

/// Small deterministic generator: fragments look the same on every copy of a template.
class Sequence {
public:
    // Xorshift would stay at 0 forever, so a seed of 0 is swapped for a fixed nonzero state.
    explicit Sequence(uint32_t seed) : _state(seed ? seed : 0x2545F491u) {}
    float Next() {  // -1..1
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<float>(_state & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
    }

private:
    uint32_t _state;
};

// Fans the polygon out from its first corner, which needs it to be convex: four corners give the
// triangles 0, 1, 2 and 0, 2, 3. The winding is kept.
void AddPolygon(const std::vector<Corner>& polygon, MeshPiece& out) {
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        const Corner* corners[3] = {&polygon[0], &polygon[i], &polygon[i + 1]};
        Vector3 normal = Math::Cross(corners[1]->position - corners[0]->position,
                                     corners[2]->position - corners[0]->position);
        if (Math::Length(normal) < 1e-12f)
            continue;  // a sliver left by the cut
        for (const Corner* c : corners) {
            out.positions.push_back(c->position);
            out.uvs.push_back(c->uv);
        }
    }
}

/// The cap over the cut: the convex hull of the points where the surface meets the plane.
void AddCap(std::vector<Vector3>& points, const Vector3& normal, const Vector3& outward, MeshPiece& out) {
    if (points.size() < 3)
        return;
    // Two directions spanning the plane, chosen so that u × v points along the normal. The helper
    // axis changes to UP when the normal runs close to x, where a cross product with RIGHT would
    // be almost zero.
    Vector3 u = Math::Normalized(Math::Cross(normal, std::fabs(normal.x) < 0.9f ? Math::RIGHT : Math::UP));
    Vector3 v = Math::Cross(normal, u);
    struct Flat {
        float x, y;
        Vector3 p;
    };
    std::vector<Flat> flat;
    flat.reserve(points.size());
    for (const Vector3& p : points)
        flat.push_back({Math::Dot(p, u), Math::Dot(p, v), p});
    std::sort(flat.begin(), flat.end(),
              [](const Flat& a, const Flat& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const Flat& o, const Flat& a, const Flat& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Andrew's monotone chain.
    std::vector<Flat> hull(flat.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < flat.size(); ++i) {
        // Drops points that make no left turn, which also removes duplicates and points along an
        // edge. Repeats are common, because neighbouring triangles add the same cut points.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], flat[i]) <= 1e-10f)
            --k;
        hull[k++] = flat[i];
    }
    for (size_t i = flat.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], flat[i]) <= 1e-10f)
            --k;
        hull[k++] = flat[i];
    }
    // The upper chain ends on the point the lower one began with, so the last entry is dropped.
    hull.resize(k > 0 ? k - 1 : 0);
    if (hull.size() < 3)
        return;
    std::vector<Corner> polygon;
    polygon.reserve(hull.size());
    for (const Flat& f : hull)
        polygon.push_back({f.p, Vector2{0, 0}});
    // The hull runs counter-clockwise about `normal`; a cap facing the other way runs backward.
    if (Math::Dot(normal, outward) < 0)
        std::reverse(polygon.begin(), polygon.end());
    AddPolygon(polygon, out);
}

}  // namespace

void MeshPiece::BoundsOf(Vector3& min, Vector3& max) const {
    min = Vector3{INFINITY, INFINITY, INFINITY};
    // Without any points the bounds stay inverted, and Slice sees a size of minus infinity, too
    // thin to cut.
    max = -min;
    for (const Vector3& p : positions) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

float MeshPiece::Volume() const {
    double volume = 0;
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        // Six times the signed volume of the tetrahedron between the triangle and the origin. Over
        // a closed surface the parts outside the solid cancel out, wherever the origin lies.
        volume += Math::Dot(positions[i], Math::Cross(positions[i + 1], positions[i + 2]));
    }
    return static_cast<float>(volume / 6.0);
}

namespace ConvexSlicer {

void Split(const MeshPiece& piece, const Vector3& normal, float offset, MeshPiece& front, MeshPiece& back) {
    // The outputs are emptied before the piece is read, so neither may be the same object as it.
    front = MeshPiece{};
    back = MeshPiece{};
    std::vector<Vector3> cut;
    std::vector<Corner> frontPolygon;
    std::vector<Corner> backPolygon;
    for (size_t t = 0; t + 2 < piece.positions.size(); t += 3) {
        Corner corners[3];
        float side[3];
        for (int i = 0; i < 3; ++i) {
            corners[i] = {piece.positions[t + i], piece.uvs.empty() ? Vector2{0, 0} : piece.uvs[t + i]};
            side[i] = Math::Dot(normal, corners[i].position) - offset;
        }
        frontPolygon.clear();
        backPolygon.clear();
        for (int i = 0; i < 3; ++i) {
            const Corner& a = corners[i];
            const Corner& b = corners[(i + 1) % 3];
            float sa = side[i];
            float sb = side[(i + 1) % 3];
            // A corner within ON_PLANE joins both polygons, so the two parts meet along it without
            // a gap.
            if (sa >= -ON_PLANE)
                frontPolygon.push_back(a);
            if (sa <= ON_PLANE)
                backPolygon.push_back(a);
            if (std::fabs(sa) <= ON_PLANE)
                cut.push_back(a.position);
            if ((sa > ON_PLANE && sb < -ON_PLANE) || (sa < -ON_PLANE && sb > ON_PLANE)) {
                // The share of the way from a to b: distances of 0.3 and -0.1 give 0.3 / 0.4 =
                // 0.75. The signs differ here, so the divisor cannot be 0.
                float f = sa / (sa - sb);
                Corner m{a.position + (b.position - a.position) * f, a.uv + (b.uv - a.uv) * f};
                frontPolygon.push_back(m);
                backPolygon.push_back(m);
                cut.push_back(m.position);
            }
        }
        // A triangle lying in the plane belongs to neither side; the caps replace it.
        bool inPlane = std::fabs(side[0]) <= ON_PLANE && std::fabs(side[1]) <= ON_PLANE &&
                       std::fabs(side[2]) <= ON_PLANE;
        if (inPlane)
            continue;
        if (frontPolygon.size() >= 3)
            AddPolygon(frontPolygon, front);
        if (backPolygon.size() >= 3)
            AddPolygon(backPolygon, back);
    }
    // The plane missed the piece, so there is nothing to cap; the empty side tells Slice to stop.
    if (front.positions.empty() || back.positions.empty())
        return;
    AddCap(cut, normal, -normal, front);
    AddCap(cut, normal, normal, back);
}

std::vector<MeshPiece> Slice(const MeshPiece& whole, int count, uint32_t seed) {
    std::vector<MeshPiece> pieces{whole};
    Sequence random(seed);
    MeshPiece front;
    MeshPiece back;
    while (static_cast<int>(pieces.size()) < count) {
        // Cut the largest piece across its longest axis, through a point near its middle.
        size_t largest = 0;
        float largestSize = -1;
        for (size_t i = 0; i < pieces.size(); ++i) {
            Vector3 min, max;
            pieces[i].BoundsOf(min, max);
            Vector3 size = max - min;
            // The small extra term ranks flat pieces, whose box volume is 0, by their longest
            // side.
            float volume = size.x * size.y * size.z + std::max({size.x, size.y, size.z}) * 1e-6f;
            if (volume > largestSize) {
                largestSize = volume;
                largest = i;
            }
        }
        Vector3 min, max;
        pieces[largest].BoundsOf(min, max);
        Vector3 size = max - min;
        int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
        if (size[axis] < MIN_EXTENT)
            break;
        Vector3 normal{0, 0, 0};
        normal[axis] = 1;
        // The tilt shrinks with the piece's relative width: for one 4 long and 1 wide, the largest
        // slope of tan(0.6), about 0.68, becomes 0.17. Long thin pieces are therefore cut almost
        // straight across.
        normal[(axis + 1) % 3] = std::tan(MAX_TILT * random.Next()) * size[(axis + 1) % 3] / size[axis];
        normal[(axis + 2) % 3] = std::tan(MAX_TILT * random.Next()) * size[(axis + 2) % 3] / size[axis];
        normal = Math::Normalized(normal);
        Vector3 centre =
            (min + max) * 0.5f + (size * 0.15f) * Vector3{random.Next(), random.Next(), random.Next()};
        Split(pieces[largest], normal, Math::Dot(normal, centre), front, back);
        if (front.positions.empty() || back.positions.empty())
            break;
        // Split assigns front and back afresh, so both can be used again after being moved from.
        pieces[largest] = std::move(front);
        pieces.push_back(std::move(back));
    }
    return pieces;
}

}  // namespace ConvexSlicer
