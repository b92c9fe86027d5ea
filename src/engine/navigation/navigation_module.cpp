#include "engine/navigation/navigation_module.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <string>

#include "engine/core/world.h"
#include "platform/log.h"
#include "platform/navigation.h"

namespace {

NavigationModule* g_active = nullptr;
constexpr int MAX_AGENTS = 128;
constexpr float MAX_AGENT_RADIUS = 2.0f;
constexpr int QUERY_NODES = 2048;
constexpr unsigned char AVOIDANCE_TYPE = 0;
// How far from the mesh an agent's object or a destination may be and still find it.
constexpr float PLACE_EXTENTS[3] = {2.0f, 4.0f, 2.0f};
constexpr float TARGET_EXTENTS[3] = {5.0f, 10.0f, 5.0f};
// Steering eases into the end of a path, so "there" has to mean "this close".
constexpr float ARRIVAL_TOLERANCE = 0.05f;
// Below this horizontal speed the agent keeps its facing.
constexpr float TURN_MIN_SPEED = 0.05f;

Vector3 ToVector(const float* v) {
    return {v[0], v[1], v[2]};
}

void ClearMotion(dtCrowdAgent& agent) {
    dtVset(agent.vel, 0, 0, 0);
    dtVset(agent.dvel, 0, 0, 0);
    dtVset(agent.nvel, 0, 0, 0);
}

}  // namespace

void NavigationModule::CrowdDeleter::operator()(dtCrowd* crowd) const {
    dtFreeCrowd(crowd);
}
void NavigationModule::QueryDeleter::operator()(dtNavMeshQuery* query) const {
    dtFreeNavMeshQuery(query);
}

NavigationModule* NavigationModule::Active() {
    return g_active;
}

NavigationModule::NavigationModule() = default;
NavigationModule::~NavigationModule() = default;

void NavigationModule::Init(const EngineConfig& config) {
    _cache.SetFolder(config.cacheDir.empty() ? std::filesystem::path() : config.cacheDir / "navmesh");
    _nearest.Reset(nullptr, nullptr);
    _crowd.reset();
    _query.reset();
    _mesh.reset();
    _agents.clear();
    _agents.reserve(MAX_AGENTS);
    _byIndex.assign(MAX_AGENTS, nullptr);
    _bakedFingerprint = 0;
    _seenBehaviours = SIZE_MAX;
    _dirty = true;
    _orphanedSearch = false;
    _reportedNoMesh = false;
    g_active = this;
}

void NavigationModule::Shutdown() {
    for (NavMeshAgent* agent : _agents)
        agent->_crowdIndex = -1;
    _agents.clear();
    _nearest.Reset(nullptr, nullptr);
    _crowd.reset();
    _query.reset();
    _mesh.reset();
    if (g_active == this)
        g_active = nullptr;
}

void NavigationModule::Advance(float dt) {
    RebuildIfChanged();
    if (!_crowd)
        return;
    bool anyPlaced = false;
    for (NavMeshAgent* agent : _agents) {
        if (agent->_crowdIndex < 0) {
            anyPlaced |= Place(*agent);
            continue;
        }
        anyPlaced = true;
        // Moved by code since the agent last moved it: the agent continues from there.
        if (agent->GetTransform().WorldVersion() != agent->_writtenVersion) {
            Unplace(*agent);
            Place(*agent);
            if (agent->_crowdIndex < 0)
                continue;
        }
        if (agent->_paramsChanged)
            ApplyParameters(*agent);
        HoldIfArrived(*agent);
    }
    // With nobody in the crowd and no search left in its path queue, the crowd's update changes
    // nothing (the mesh has no off-mesh links to animate), yet it walks every slot several times:
    // levels without bots, the seconds before the first bot comes and between waves.
    if (!anyPlaced && !_orphanedSearch)
        return;
    _crowd->update(dt, nullptr);
    for (NavMeshAgent* agent : _agents) {
        if (agent->_crowdIndex < 0)
            continue;
        // Right after an update these states mean that a search failed and is retried: its slot
        // in the queue stays taken for a few updates after the agent has let go of it.
        unsigned char target = _crowd->getAgent(agent->_crowdIndex)->targetState;
        if (target == DT_CROWDAGENT_TARGET_REQUESTING || target == DT_CROWDAGENT_TARGET_FAILED)
            _orphanedSearch = true;
        WriteBack(*agent, dt);
        HoldIfArrived(*agent);
    }
}

void NavigationModule::RebuildIfChanged() {
    // Components come and go when the level is placed or a scene loads; only then can the
    // geometry have changed, so only then is it gathered again.
    size_t count = World::Behaviours().size();
    if (!_dirty && count == _seenBehaviours)
        return;
    _seenBehaviours = count;
    bool forced = _dirty;
    _dirty = false;
    _geometry.Scan();
    if (!forced && _geometry.Fingerprint() == _bakedFingerprint)
        return;
    _bakedFingerprint = _geometry.Fingerprint();
    Rebuild();
}

void NavigationModule::Rebuild() {
    for (NavMeshAgent* agent : _agents)
        Unplace(*agent);
    _nearest.Reset(nullptr, nullptr);
    _crowd.reset();
    _orphanedSearch = false;
    _query.reset();
    _mesh.reset();
    _meshFromCache = false;
    if (!_geometry.HasFloor())
        return;

    std::string error;
    // A tile kept from an earlier run of exactly this input is the bake's own bytes, so the mesh
    // made from it is the one a bake would make.
    _meshFromCache = _cache.Find(_geometry.Triangles(), _geometry.Walkable(), _settings, _tile);
    if (_meshFromCache) {
        _mesh = NavMeshBuilder::FromTile(_tile, error);
    } else {
        _tile = NavMeshBuilder::BakeTile(_geometry.Triangles(), _geometry.Walkable(), _settings, error);
        if (!_tile.empty()) {
            _mesh = NavMeshBuilder::FromTile(_tile, error);
            if (_mesh)
                _cache.Store(_geometry.Triangles(), _geometry.Walkable(), _settings, _tile);
        }
    }
    if (!_mesh) {
        Log::Warn("navigation: the walkable colliders give no nav mesh: " + error);
        return;
    }
    _query.reset(dtAllocNavMeshQuery());
    _crowd.reset(dtAllocCrowd());
    if (!_query || dtStatusFailed(_query->init(_mesh.get(), QUERY_NODES)) || !_crowd ||
        !_crowd->init(MAX_AGENTS, MAX_AGENT_RADIUS, _mesh.get())) {
        Log::Error("navigation: could not set up path queries on the nav mesh");
        _nearest.Reset(nullptr, nullptr);
        _crowd.reset();
        _query.reset();
        _mesh.reset();
        return;
    }
    // Velocity sampling of the avoidance is the crowd's main cost; a coarse pattern is enough
    // for bots that walk around each other on an open platform.
    dtObstacleAvoidanceParams avoidance = *_crowd->getObstacleAvoidanceParams(AVOIDANCE_TYPE);
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 1;
    _crowd->setObstacleAvoidanceParams(AVOIDANCE_TYPE, &avoidance);
    _nearest.Reset(_query.get(), _crowd->getFilter(0));
    _reportedNoMesh = false;
    for (NavMeshAgent* agent : _agents) {
        agent->_reportedOffMesh = false;
        Place(*agent);
    }
}

void NavigationModule::Add(NavMeshAgent& agent) {
    if (std::find(_agents.begin(), _agents.end(), &agent) != _agents.end())
        return;
    _agents.push_back(&agent);
    Place(agent);
}

void NavigationModule::Remove(NavMeshAgent& agent) {
    Unplace(agent);
    agent._hasPath = false;
    agent._arrived = false;
    auto it = std::find(_agents.begin(), _agents.end(), &agent);
    if (it != _agents.end())
        _agents.erase(it);
}

bool NavigationModule::Place(NavMeshAgent& agent) {
    if (!_crowd)
        return false;
    Transform& transform = agent.GetTransform();
    Vector3 feet = transform.Position() - Vector3{0, agent._baseOffset, 0};
    dtPolyRef ref = 0;
    float nearest[3];
    _nearest.Find(&feet.x, PLACE_EXTENTS, ref, nearest);
    if (!ref) {
        if (!agent._reportedOffMesh) {
            agent._reportedOffMesh = true;
            Log::Warn("NavMeshAgent on '" + agent.GetGameObject().Name() +
                      "': no nav mesh near its position; it waits off the mesh");
        }
        return false;
    }
    dtCrowdAgentParams params = Parameters(agent);
    int index = _crowd->addAgent(nearest, &params);
    if (index < 0) {
        if (!agent._reportedOffMesh) {
            agent._reportedOffMesh = true;
            Log::Warn("NavMeshAgent on '" + agent.GetGameObject().Name() + "': the crowd is full (" +
                      std::to_string(MAX_AGENTS) + " agents)");
        }
        return false;
    }
    _byIndex[static_cast<size_t>(index)] = &agent;
    agent._crowdIndex = index;
    agent._paramsChanged = false;
    transform.SetPosition(ToVector(nearest) + Vector3{0, agent._baseOffset, 0});
    agent._writtenVersion = transform.WorldVersion();
    if (agent._hasPath && !agent._arrived)
        SendTarget(agent);
    return true;
}

void NavigationModule::Unplace(NavMeshAgent& agent) {
    if (agent._crowdIndex < 0)
        return;
    if (_crowd) {
        DropsRequest(agent);
        _crowd->removeAgent(agent._crowdIndex);
    }
    _byIndex[static_cast<size_t>(agent._crowdIndex)] = nullptr;
    agent._crowdIndex = -1;
}

void NavigationModule::ApplyParameters(NavMeshAgent& agent) {
    agent._paramsChanged = false;
    if (agent._crowdIndex < 0)
        return;
    dtCrowdAgentParams params = Parameters(agent);
    _crowd->updateAgentParameters(agent._crowdIndex, &params);
}

dtCrowdAgentParams NavigationModule::Parameters(const NavMeshAgent& agent) {
    dtCrowdAgentParams params{};
    params.radius = agent._radius;
    params.height = agent._height;
    params.maxAcceleration = agent._acceleration;
    params.maxSpeed = agent._arrived ? 0.0f : agent._speed;
    params.collisionQueryRange = agent._radius * 12.0f;
    params.pathOptimizationRange = agent._radius * 30.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                         DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    params.obstacleAvoidanceType = AVOIDANCE_TYPE;
    params.separationWeight = 2.0f;
    params.queryFilterType = 0;
    return params;
}

bool NavigationModule::RequestDestination(NavMeshAgent& agent, const Vector3& target) {
    if (agent._crowdIndex < 0)
        return false;
    dtPolyRef ref = 0;
    float nearest[3];
    _nearest.Find(&target.x, TARGET_EXTENTS, ref, nearest);
    if (!ref)
        return false;
    agent._destination = ToVector(nearest);
    agent._hasPath = true;
    const dtCrowdAgent* crowdAgent = _crowd->getAgent(agent._crowdIndex);
    if (agent._arrived &&
        Math::Distance(ToVector(crowdAgent->npos), agent._destination) <= agent._stoppingDistance) {
        return true;  // still close enough: stay put
    }
    if (agent._arrived) {
        agent._arrived = false;
        ApplyParameters(agent);
    }
    // A target that stays on the polygon already aimed at (a walking player) slides the path's end
    // along instead of planning anew, which keeps per-frame renewals cheap.
    dtCrowdAgent* editable = _crowd->getEditableAgent(agent._crowdIndex);
    if (editable->targetState == DT_CROWDAGENT_TARGET_VALID && editable->targetRef == ref) {
        editable->corridor.moveTargetPosition(nearest, _query.get(), _crowd->getFilter(0));
        dtVcopy(editable->targetPos, editable->corridor.getTarget());
        return true;
    }
    return SendTarget(agent);
}

bool NavigationModule::SendTarget(NavMeshAgent& agent) {
    dtPolyRef ref = 0;
    float nearest[3];
    _nearest.Find(&agent._destination.x, TARGET_EXTENTS, ref, nearest);
    if (!ref)
        return false;
    DropsRequest(agent);
    return _crowd->requestMoveTarget(agent._crowdIndex, ref, nearest);
}

void NavigationModule::Stop(NavMeshAgent& agent) {
    agent._hasPath = false;
    bool wasHeld = agent._arrived;
    agent._arrived = false;
    if (agent._crowdIndex < 0)
        return;
    if (wasHeld)
        ApplyParameters(agent);
    DropsRequest(agent);
    _crowd->resetMoveTarget(agent._crowdIndex);
    ClearMotion(*_crowd->getEditableAgent(agent._crowdIndex));
}

bool NavigationModule::Warp(NavMeshAgent& agent, const Vector3& position) {
    if (agent._crowdIndex < 0)
        return false;
    Stop(agent);
    Unplace(agent);
    agent.GetTransform().SetPosition(position + Vector3{0, agent._baseOffset, 0});
    return Place(agent);
}

void NavigationModule::HoldIfArrived(NavMeshAgent& agent) {
    if (!agent._hasPath || agent._arrived)
        return;
    if (RemainingDistance(agent) > std::max(agent._stoppingDistance, ARRIVAL_TOLERANCE))
        return;
    // Arrived: the agent stops at once (no glide past the stopping distance). Its path stays and
    // it is only held at speed 0, so that a destination that moves on resumes without replanning.
    agent._arrived = true;
    ApplyParameters(agent);
    ClearMotion(*_crowd->getEditableAgent(agent._crowdIndex));
}

float NavigationModule::RemainingDistance(const NavMeshAgent& agent) const {
    if (!agent._hasPath)
        return 0;
    if (agent._crowdIndex < 0 || !_crowd) {
        Vector3 feet = agent.GetTransform().Position() - Vector3{0, agent._baseOffset, 0};
        return Math::Distance(feet, agent._destination);
    }
    const dtCrowdAgent* crowdAgent = _crowd->getAgent(agent._crowdIndex);
    Vector3 position = ToVector(crowdAgent->npos);
    if (agent._arrived || crowdAgent->targetState != DT_CROWDAGENT_TARGET_VALID ||
        crowdAgent->ncorners == 0) {
        return Math::Distance(position, agent._destination);
    }
    float distance = 0;
    Vector3 previous = position;
    for (int i = 0; i < crowdAgent->ncorners; ++i) {
        Vector3 corner = ToVector(&crowdAgent->cornerVerts[i * 3]);
        distance += Math::Distance(previous, corner);
        previous = corner;
    }
    if (!(crowdAgent->cornerFlags[crowdAgent->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        distance += Math::Distance(previous, agent._destination);
    }
    return distance;
}

Vector3 NavigationModule::Velocity(const NavMeshAgent& agent) const {
    if (agent._crowdIndex < 0 || !_crowd)
        return Math::ZERO;
    return ToVector(_crowd->getAgent(agent._crowdIndex)->vel);
}

void NavigationModule::WriteBack(NavMeshAgent& agent, float dt) {
    const dtCrowdAgent* crowdAgent = _crowd->getAgent(agent._crowdIndex);
    Transform& transform = agent.GetTransform();
    Vector3 position = ToVector(crowdAgent->npos) + Vector3{0, agent._baseOffset, 0};
    Quaternion rotation = transform.Rotation();
    Vector3 heading{crowdAgent->vel[0], 0, crowdAgent->vel[2]};
    if (Math::Length(heading) > TURN_MIN_SPEED && agent._angularSpeed > 0) {
        rotation = Math::RotateTowards(rotation, Math::LookRotation(heading), agent._angularSpeed * dt);
    }
    // An agent standing still leaves its transform alone, so its body is not woken for nothing.
    if (position != transform.Position() || Math::Angle(rotation, transform.Rotation()) > 1e-4f) {
        transform.SetPositionAndRotation(position, rotation);
    }
    agent._writtenVersion = transform.WorldVersion();
}

void NavigationModule::DropsRequest(const NavMeshAgent& agent) {
    // An agent waiting for its path leaves the search in the crowd's queue when it is removed or
    // given another target; the queue finishes it later on its own. Until the next bake the
    // crowd is then updated even when empty, as it always was. (Searches that fit the first
    // slice, all of them on small level meshes, never enter the queue.)
    if (_crowd->getAgent(agent._crowdIndex)->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        _orphanedSearch = true;
}

bool NavigationModule::SamplePosition(const Vector3& position, Vector3& onMesh,
                                      const Vector3& extents) const {
    if (!_query || !_crowd)
        return false;
    dtPolyRef ref = 0;
    float nearest[3];
    _nearest.Find(&position.x, &extents.x, ref, nearest);
    if (!ref)
        return false;
    onMesh = ToVector(nearest);
    return true;
}
