#pragma once
/// Nearest-polygon look-ups on one baked nav mesh that remember their last few answers: every bot
/// chasing the character asks about the same point in a frame, and between bakes the mesh never
/// changes, so a repeated question gets the answer Detour gave the first time.

class dtNavMeshQuery;
class dtQueryFilter;

class NearestPolyCache {
public:
    using PolyRef = unsigned int;  // Detour's dtPolyRef

    /// Forgets every answer; the next look-ups go to `query` with `filter` (both may be null).
    void Reset(const dtNavMeshQuery* query, const dtQueryFilter* filter);

    /// dtNavMeshQuery::findNearestPoly: the polygon nearest to `point` within `extents` (half
    /// sizes) and the nearest point on it; `ref` is 0 (and `nearest` untouched) when none is.
    void Find(const float* point, const float* extents, PolyRef& ref, float* nearest);

    /// Look-ups that went to Detour since the last reset.
    int QueryCount() const { return _queries; }

private:
    struct Entry {
        float point[3];
        float extents[3];
        float nearest[3];
        PolyRef ref;
    };
    static constexpr int ENTRIES = 4;

    const dtNavMeshQuery* _query = nullptr;
    const dtQueryFilter* _filter = nullptr;
    Entry _entries[ENTRIES] = {};
    int _used = 0;
    int _next = 0;  // the entry a new answer replaces, oldest first
    int _queries = 0;
};
