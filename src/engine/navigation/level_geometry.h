#pragma once
/// The geometry the nav mesh is baked from: triangles of walkable colliders (floors) and of the
/// other static solid colliders (obstacles), gathered from the live scene, with a fingerprint
/// that tells whether a new bake is needed.

#include <cstdint>
#include <vector>

#include "platform/math.h"

class LevelGeometry {
public:
    /// Gathers the current geometry; reuses its buffers, so repeated scans allocate nothing.
    void Scan();

    const std::vector<Vector3>& Triangles() const { return _triangles; }
    const std::vector<uint8_t>& Walkable() const { return _walkable; }
    bool HasFloor() const { return _floorTriangles > 0; }
    uint64_t Fingerprint() const { return _fingerprint; }

private:
    std::vector<Vector3> _triangles;
    std::vector<uint8_t> _walkable;  // per triangle
    size_t _floorTriangles = 0;
    uint64_t _fingerprint = 0;
};
