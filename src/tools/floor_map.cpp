/*
 * Turns physics queries into a grid of walkable cells, then answers where to walk and whether a
 * kicked item would slide off the platform. Survey has to run first; until then the public queries
 * answer as if nothing were in the way. It fills the cells and then has Label group them into
 * regions, which Reaches compares. WayTo goes through AimCell, which runs the Flow flood only when
 * the straight line is blocked. Label and Flow share the `_open` queue, and the results kept by
 * Flow and WayTo hold until the next survey.
 */
#include "tools/floor_map.h"

#include <cmath>

#include "platform/physics.h"

namespace {
constexpr int PLAYER_FENCE = 9;
constexpr int STATIC_OBJECT = 7;
constexpr float BODY_RADIUS = 0.45f;  // room the character needs beside a fence or a pillar
}  // namespace

void FloorMap::Survey(const Vector3& center) {
    if (IsSurveyed() && Math::Distance(center, _surveyedAt) < 0.01f)
        return;
    _surveyedAt = center;
    _height = center.y;
    // Half the grid is 96 * 0.5 / 2 = 24 m, so a center at x = 0 puts the origin at -24 and the
    // center on the low edge of column 48.
    _origin = center - Vector3{SIZE * CELL / 2, 0, SIZE * CELL / 2};
    _cells.assign(SIZE * SIZE, false);
    _floor.assign(SIZE * SIZE, false);
    _obstacle.assign(SIZE * SIZE, false);
    _flowGoal = -1;
    // Resetting `_wayFrom` alone voids WayTo's kept answer, because WayTo compares it only with
    // cells of 0 or more.
    _wayFrom = -1;
    std::vector<RaycastHit> hits;
    std::vector<Collider*> blockers;
    for (int i = 0; i < SIZE * SIZE; ++i) {
        Vector3 c = CenterOf(i);
        // The ray starts 3 m above the surface and ends 1.5 m below it. All hits are wanted, so
        // something hanging over the floor does not hide it.
        Physics::RaycastAll(c + Vector3{0, 3, 0}, {0, -1, 0}, hits, 4.5f, LayerMask::All(),
                            QueryTriggers::Ignore);
        bool floor = false;
        for (const RaycastHit& h : hits)
            floor =
                floor || (h.collider && h.collider->IsWalkable() && std::fabs(h.point.y - _height) < 1.0f);
        if (!floor)
            continue;
        _floor[i] = true;
        // The sphere spans 0.15 to 1.05 m above the surface, so flat floor at that height does not
        // touch it.
        Physics::OverlapSphere(c + Vector3{0, 0.6f, 0}, BODY_RADIUS, blockers,
                               LayerMask::Layer(PLAYER_FENCE) | LayerMask::Layer(STATIC_OBJECT),
                               QueryTriggers::Ignore);
        bool blocked = false;
        for (Collider* b : blockers) {
            if (b->IsWalkable())
                continue;
            // The loop goes on after the first blocker, since a later one may be the static object
            // that SlidesToEdge needs to know about.
            blocked = true;
            if (b->GetGameObject().Layer() == STATIC_OBJECT)
                _obstacle[i] = true;
        }
        _cells[i] = !blocked;
    }
    Label();
}

int FloorMap::CellOf(const Vector3& p) const {
    // Rounding down, not toward zero, keeps a point just outside the low edge out: -0.2 becomes -1
    // and is rejected, where a plain cast would give column 0.
    int x = static_cast<int>(std::floor((p.x - _origin.x) / CELL));
    int z = static_cast<int>(std::floor((p.z - _origin.z) / CELL));
    if (x < 0 || z < 0 || x >= SIZE || z >= SIZE)
        return -1;
    return z * SIZE + x;
}

Vector3 FloorMap::CenterOf(int cell) const {
    return {_origin.x + (cell % SIZE + 0.5f) * CELL, _height, _origin.z + (cell / SIZE + 0.5f) * CELL};
}

// Searches growing squares up to 4 cells (2 m) away and takes the closest cell of the first square
// that has an open one. A cell at offset (3, 3) therefore wins over one at (4, 0), though the
// latter is slightly nearer.
int FloorMap::NearestOpen(int cell) const {
    if (cell < 0)
        return -1;
    if (_cells[cell])
        return cell;
    int cx = cell % SIZE, cz = cell / SIZE;
    for (int r = 1; r <= 4; ++r) {
        int best = -1;
        float bestD = 1e9f;
        for (int dz = -r; dz <= r; ++dz) {
            for (int dx = -r; dx <= r; ++dx) {
                int x = cx + dx, z = cz + dz;
                if (x < 0 || z < 0 || x >= SIZE || z >= SIZE || !_cells[z * SIZE + x])
                    continue;
                float d = static_cast<float>(dx * dx + dz * dz);
                if (d < bestD) {
                    bestD = d;
                    best = z * SIZE + x;
                }
            }
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

bool FloorMap::ClearLine(int a, int b) const {
    int x0 = a % SIZE, z0 = a / SIZE, x1 = b % SIZE, z1 = b / SIZE;
    // Two samples per cell along the longer axis. When `a` equals `b` there are zero steps, and
    // the check below avoids dividing by zero.
    int steps = std::max(std::abs(x1 - x0), std::abs(z1 - z0)) * 2;
    for (int s = 0; s <= steps; ++s) {
        float t = steps ? static_cast<float>(s) / steps : 0;
        int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
        int z = static_cast<int>(std::lround(z0 + (z1 - z0) * t));
        if (!_cells[z * SIZE + x])
            return false;
    }
    return true;
}

namespace {

/// Calls `visit(n)` for every open cell a step from open cell `c` leads to. No cutting a corner
/// between two closed cells; that rule is the same both ways, so every step can be walked back.
template <class Visit>
void ForEachStep(const std::vector<bool>& cells, int size, int c, Visit&& visit) {
    int cx = c % size, cz = c / size;
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -1; dx <= 1; ++dx) {
            int x = cx + dx, z = cz + dz;
            if ((!dx && !dz) || x < 0 || z < 0 || x >= size || z >= size)
                continue;
            int n = z * size + x;
            // For a straight step these side cells are `n` and `c` themselves, so the extra tests
            // matter only for diagonals.
            if (!cells[n] || !cells[cz * size + x] || !cells[z * size + cx])
                continue;
            visit(n);
        }
    }
}

}  // namespace

// Floods breadth-first outward from the goal, so `_next` of each reached cell points back toward
// it. A diagonal counts as one step, like a straight one. Unreached cells keep -1 in both lists,
// and the goal keeps -1 in `_next`, which ends AimCell's walk.
void FloorMap::Flow(int goal) {
    if (goal == _flowGoal)
        return;
    _flowGoal = goal;
    _distance.assign(SIZE * SIZE, -1);
    _next.assign(SIZE * SIZE, -1);
    _open.clear();
    _open.push_back(goal);
    _distance[goal] = 0;
    // Indexed on purpose: the queue grows inside the loop, which would invalidate iterators.
    for (size_t head = 0; head < _open.size(); ++head) {
        int c = _open[head];
        ForEachStep(_cells, SIZE, c, [&](int n) {
            if (_distance[n] >= 0)
                return;
            _distance[n] = _distance[c] + 1;
            _next[n] = c;
            _open.push_back(n);
        });
    }
}

void FloorMap::Label() {
    _region.assign(SIZE * SIZE, -1);
    int regions = 0;
    for (int start = 0; start < SIZE * SIZE; ++start) {
        if (!_cells[start] || _region[start] >= 0)
            continue;
        _open.clear();
        _open.push_back(start);
        _region[start] = regions;
        for (size_t head = 0; head < _open.size(); ++head) {
            ForEachStep(_cells, SIZE, _open[head], [&](int n) {
                if (_region[n] < 0) {
                    _region[n] = regions;
                    _open.push_back(n);
                }
            });
        }
        ++regions;
    }
}

bool FloorMap::IsOpen(const Vector3& p) const {
    if (!IsSurveyed())
        return true;
    int cell = CellOf(p);
    return cell >= 0 && _cells[cell];
}

bool FloorMap::SlidesToEdge(const Vector3& from, const Vector3& direction) const {
    if (!IsSurveyed())
        return true;
    Vector3 d = direction;
    d.y = 0;
    if (Math::IsZero(d))
        return false;
    d = Math::Normalized(d);
    bool leftFloor = false;
    // Looks every 0.25 m, starting half a metre ahead. Floor up to 5 m and nothing after gives
    // true; floor that resumes at 7 m gives false.
    for (float s = 0.5f; s < SIZE * CELL; s += CELL / 2) {
        int cell = CellOf(from + d * s);
        if (cell < 0)
            return true;
        if (!_floor[cell]) {
            leftFloor = true;
            continue;
        }
        // Floor again after a gap: a hole, which the item would drop into.
        if (leftFloor || _obstacle[cell])
            return false;
    }
    return true;
}

bool FloorMap::Reaches(const Vector3& from, const Vector3& to) {
    if (!IsSurveyed())
        return true;
    int a = NearestOpen(CellOf(from)), b = NearestOpen(CellOf(to));
    if (a < 0 || b < 0)
        return false;
    // A flood from `b` reaches exactly the cells of b's region, since every step can be walked back.
    return _region[a] == _region[b];
}

int FloorMap::AimCell(int a, int b) {
    if (ClearLine(a, b))
        return -1;
    Flow(b);
    if (_distance[a] < 0)
        return -1;
    // Head for the farthest cell along the path that is still in plain view.
    int aim = a;
    for (int c = _next[a], k = 0; c >= 0 && k < 40; c = _next[c], ++k) {
        if (!ClearLine(a, c))
            break;
        aim = c;
    }
    if (aim == a && _next[a] >= 0)
        aim = _next[a];
    return aim;
}

// Returns a horizontal unit vector, or zero when both points share the same x and z. With no open
// cell near an end, or no path between them, it falls back to the straight direction.
Vector3 FloorMap::WayTo(const Vector3& from, const Vector3& to) {
    Vector3 straight = to - from;
    straight.y = 0;
    if (Math::IsZero(straight))
        return straight;
    straight = Math::Normalized(straight);
    if (!IsSurveyed())
        return straight;
    int a = NearestOpen(CellOf(from)), b = NearestOpen(CellOf(to));
    if (a < 0 || b < 0)
        return straight;
    // The cell to head for depends on the two cells and the survey alone, and the character
    // stays in a cell for many frames: the last answer stands while both cells do.
    if (a != _wayFrom || b != _wayGoal) {
        _wayFrom = a;
        _wayGoal = b;
        _wayAim = AimCell(a, b);
    }
    if (_wayAim < 0)
        return straight;
    // Measured from the actual position, so the direction stays exact while the kept cell is
    // reused.
    Vector3 d = CenterOf(_wayAim) - from;
    d.y = 0;
    return Math::IsZero(d) ? straight : Math::Normalized(d);
}
