#pragma once
/// Navigation on the level's floor: a nav mesh baked from the walkable static colliders and agents
/// that walk it as a crowd (Recast/Detour inside).
///
///     agent->SetSpeed(1.5f);
///     agent->SetDestination(player.Position());   // renew every frame to follow a moving target
///     if (agent->RemainingDistance() <= agent->StoppingDistance()) agent->ResetPath();
///     agent->SetEnabled(false);                    // leaves the crowd; the object stays where it is
///
/// The mesh is baked from every enabled, solid collider marked walkable (Collider::SetWalkable or
/// `_walkable` in the scene); other static solid colliders (no body) are obstacles that cut holes
/// into it. It is baked after the frame's updates when that geometry first appears (the level is
/// usually placed on the first frame after a scene load), rebuilt when components come or go and
/// the geometry differs, and rebuilt again for the next scene.

#include "platform/math.h"
#include "platform/scene.h"

/// Walks its object over the nav mesh toward a destination, avoiding the other agents. Each frame,
/// after animators, the agent moves its object's transform and turns it toward the way it goes. On
/// enable it snaps its object onto the nearest point of the mesh; a disabled agent does nothing.
/// Moving the object by code (while enabled) puts the agent where the object now is.
/// Configured fields: _speed (3.5 units/s), _angularSpeed (120 deg/s), _acceleration (8 units/s²),
/// _stoppingDistance (0), _radius (0.5), _height (2), _baseOffset (0: the object's origin is at
/// its feet).
class NavMeshAgent final : public Component {
    LK_COMPONENT(NavMeshAgent)
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    float Speed() const { return _speed; }
    void SetSpeed(float speed);
    float AngularSpeed() const { return _angularSpeed; }
    void SetAngularSpeed(float degreesPerSecond) { _angularSpeed = degreesPerSecond; }
    float Acceleration() const { return _acceleration; }
    void SetAcceleration(float acceleration);
    /// The agent stops once its remaining distance is at most this.
    float StoppingDistance() const { return _stoppingDistance; }
    void SetStoppingDistance(float distance) { _stoppingDistance = distance; }
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);

    /// Asks for a path to the point of the mesh nearest `target`; false when the agent is disabled,
    /// off the mesh, or nothing walkable lies near `target`. The path is planned in the next advance.
    bool SetDestination(const Vector3& target);
    /// The destination on the mesh (the object's position when there is none).
    Vector3 Destination() const;
    /// Drops the path; the agent stops where it is.
    void ResetPath();
    bool HasPath() const { return _hasPath; }
    /// Along the path to the destination; 0 without a path.
    float RemainingDistance() const;
    /// Units per second, world space.
    Vector3 Velocity() const;
    /// Whether the agent stands on the nav mesh (false while disabled or when no mesh is near).
    bool IsOnNavMesh() const { return _crowdIndex >= 0; }
    /// Moves the agent (and its object) to the mesh point nearest `position`, dropping its path.
    bool Warp(const Vector3& position);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationModule;
    float _speed = 3.5f;
    float _angularSpeed = 120;
    float _acceleration = 8;
    float _stoppingDistance = 0;
    float _radius = 0.5f;
    float _height = 2;
    float _baseOffset = 0;

    // Run-time state, owned by the navigation module.
    int _crowdIndex = -1;  // slot in the crowd, -1 while off the mesh
    bool _hasPath = false;
    bool _arrived = false;  // within the stopping distance: held still, path kept
    bool _paramsChanged = false;
    Vector3 _destination{0, 0, 0};
    uint64_t _writtenVersion = 0;  // transform version after the agent's own last move
    bool _reportedOffMesh = false;
};

namespace NavMesh {
/// Whether a nav mesh is baked for the current geometry.
bool IsBuilt();
/// Bakes again in the next advance (for floors that the game switched on or off).
void MarkDirty();
/// The nearest point of the mesh within `maxDistance` of `position`; false when there is none.
bool SamplePosition(const Vector3& position, Vector3& onMesh, float maxDistance);
}  // namespace NavMesh
