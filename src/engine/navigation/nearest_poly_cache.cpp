/*
 * Keeps a ring of four answers in front of Detour's nearest-polygon query, misses included. Stored
 * answers are not checked against the query or filter that gave them, so Reset has to run whenever
 * either one, or the mesh behind them, changes.
 */
#include "engine/navigation/nearest_poly_cache.h"

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <cstring>
#include <type_traits>

// The header spells this type out without including Detour; a build with 64-bit polygon refs stops
// here.
static_assert(std::is_same_v<NearestPolyCache::PolyRef, dtPolyRef>);

void NearestPolyCache::Reset(const dtNavMeshQuery* query, const dtQueryFilter* filter) {
    _query = query;
    _filter = filter;
    _used = 0;
    _next = 0;
    _queries = 0;
}

void NearestPolyCache::Find(const float* point, const float* extents, PolyRef& ref, float* nearest) {
    ref = 0;
    if (!_query)
        return;
    // Compared bit for bit: a point that differs in any bit (even 0 against -0) is asked anew.
    for (int i = 0; i < _used; ++i) {
        const Entry& entry = _entries[i];
        if (std::memcmp(entry.point, point, sizeof entry.point) == 0 &&
            std::memcmp(entry.extents, extents, sizeof entry.extents) == 0) {
            ref = entry.ref;
            if (ref)
                dtVcopy(nearest, entry.nearest);
            return;
        }
    }
    ++_queries;
    Entry& entry = _entries[_next];
    std::memcpy(entry.point, point, sizeof entry.point);
    std::memcpy(entry.extents, extents, sizeof entry.extents);
    // The slot may hold an evicted answer; with its ref cleared, a call that writes none is
    // remembered as a miss.
    entry.ref = 0;
    _query->findNearestPoly(point, extents, _filter, &entry.ref, entry.nearest);
    ref = entry.ref;
    if (ref)
        dtVcopy(nearest, entry.nearest);
    // Slots fill from 0 to 3 in step with _used, then the fifth distinct question wraps round to
    // slot 0.
    _next = (_next + 1) % ENTRIES;
    if (_used < ENTRIES)
        ++_used;
}
