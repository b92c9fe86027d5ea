#pragma once
/// The navigation facility of one engine run: bakes the nav mesh when the level geometry appears
/// or changes, keeps the Detour crowd of enabled agents and moves their objects each frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/navigation/level_geometry.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_cache.h"
#include "engine/navigation/nearest_poly_cache.h"
#include "platform/math.h"

class NavMeshAgent;
class dtCrowd;
struct dtCrowdAgentParams;
class dtNavMeshQuery;

class NavigationModule final : public EngineModule {
public:
    /// The module of the running engine, or nullptr outside Init/Shutdown.
    static NavigationModule* Active();

    NavigationModule();
    ~NavigationModule() override;

    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// Bakes the mesh if the level changed, then moves every agent's object along its path.
    void Advance(float dt);

    void Add(NavMeshAgent& agent);
    void Remove(NavMeshAgent& agent);
    bool RequestDestination(NavMeshAgent& agent, const Vector3& target);
    void Stop(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, const Vector3& position);
    float RemainingDistance(const NavMeshAgent& agent) const;
    Vector3 Velocity(const NavMeshAgent& agent) const;

    bool IsBuilt() const { return _mesh != nullptr; }
    /// The current mesh, or nullptr.
    const dtNavMesh* Mesh() const { return _mesh.get(); }
    /// Whether the current mesh came from a tile kept by an earlier run instead of a bake.
    bool MeshFromCache() const { return _mesh && _meshFromCache; }
    void MarkDirty() { _dirty = true; }
    bool SamplePosition(const Vector3& position, Vector3& onMesh, const Vector3& extents) const;
    /// Nearest-polygon look-ups that went to Detour since the last bake (the rest were repeats).
    int NearestPolyQueries() const { return _nearest.QueryCount(); }
    /// Whether a path search was left in the crowd's queue by an agent that no longer waits for it.
    bool HasOrphanedSearch() const { return _orphanedSearch; }

private:
    struct CrowdDeleter {
        void operator()(dtCrowd* crowd) const;
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* query) const;
    };

    void RebuildIfChanged();
    void Rebuild();
    bool Place(NavMeshAgent& agent);
    void Unplace(NavMeshAgent& agent);
    void ApplyParameters(NavMeshAgent& agent);
    static dtCrowdAgentParams Parameters(const NavMeshAgent& agent);
    bool SendTarget(NavMeshAgent& agent);
    void HoldIfArrived(NavMeshAgent& agent);
    void WriteBack(NavMeshAgent& agent, float dt);
    void DropsRequest(const NavMeshAgent& agent);

    NavMeshBakeSettings _settings;
    LevelGeometry _geometry;
    NavMeshCache _cache;
    std::vector<unsigned char> _tile;  // the packed data of the current mesh
    NavMeshPtr _mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> _query;
    std::unique_ptr<dtCrowd, CrowdDeleter> _crowd;
    mutable NearestPolyCache _nearest;    // on _query with the crowd's filter
    std::vector<NavMeshAgent*> _agents;   // enabled agents, on the mesh or waiting for it
    std::vector<NavMeshAgent*> _byIndex;  // crowd slot -> agent
    uint64_t _bakedFingerprint = 0;
    size_t _seenBehaviours = SIZE_MAX;
    bool _dirty = true;
    // A path search may sit in the crowd's queue with no agent waiting for it (see DropsRequest).
    bool _orphanedSearch = false;
    bool _reportedNoMesh = false;
    bool _meshFromCache = false;
};
