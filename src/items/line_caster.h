#pragma once
/// The aim line of a pushable item and its floor probes: places the line's start on the ground,
/// tells a kicked item when it has left the platform, and, while the item is held, draws the line
/// to the edge and down the wall.

#include <vector>

#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace BotSystem {
class BotInteractionController;
}

namespace Items {

class ItemPhysics;

class LineCaster : public Component {
    LK_COMPONENT(LineCaster)
public:
    void Awake() override;
    void Start() override;
    void Update() override;

    bool IsNeedReset = false;
    bool IsOnFloor() const { return _isOnFloor; }

    /// Starts drawing; the direction is kept only if it leads to the platform's edge.
    void StartDraw(const Vector3& direction);
    void EndDraw() { _isDrawStarted = false; }
    void ResetLineDraw();
    const Vector3& GetDrawDirection() const { return _direction; }
    void DrawLine();

private:
    void SetGroundPoint(ItemPhysics* physics);
    /// Looks the references up again unless no object or component went since the last look-up.
    void KeepTargets();
    /// Casts the floor probes from `origin` and keeps their answer for the frames that follow.
    void ProbeFloor(const Vector3& origin);
    /// Whether the kept answer still holds for a probe from `origin`.
    bool ProbeStillHolds(const Vector3& origin) const;
    /// Ends the drawing and hides the line and the marks of an item that is not held.
    void HideUnlessHeld();
    /// Marks the bots that the kick would meet along the line.
    void CheckBotInView();
    Vector3 GetEndFloorPoint(bool& isSucces, const Vector3& direction);

    bool _isOnFloor = false;
    Ref<Transform> _startCastingPoint;
    LayerMask _endFloorMask;
    LayerMask _checkHitLayers;
    LayerMask _floorLayers;
    Vector3 _castHitSize{0.5f, 0.5f, 0.5f};
    float _checkFloorDistanceForCastLine = 2;
    float _checkFloorDistanceForFalling = 15;
    Ref<ItemPhysics> _itemPhysics;
    Ref<LineRenderer> _lineRenderer;
    Vector3 _direction{0, 0, 0};
    Ref<Transform> _parentTransform;
    float _maxLineHorizontalDistance = 100;
    float _maxLineVerticalDistance = 20;
    bool _isDrawStarted = false;
    // The last floor probes: where they were cast from and what they found. The floor layers hold
    // only the level's fixed geometry, so a probe from the same origin gives the same answer.
    bool _hasProbe = false;
    Vector3 _probeOrigin{0, 0, 0};
    Vector3 _probeFloorPoint{0, 0, 0};
    bool _probeOverFloor = false;
    // The floor that answered (short probe first, else the long one) and its pose when it did.
    Ref<Collider> _probeFloor;
    uint64_t _probeFloorVersion = 0;
    // The start marker as last placed or found in place, and its version then.
    bool _startPlaced = false;
    uint64_t _startVersion = 0;
    Vector3 _startPoint{0, 0, 0};
    // What the references led to at the last look-up, kept while GameObject::StructureVersion
    // stands: an object or a component is deleted only with a new count, and nothing else makes a
    // reference fail. Read only by the frame's own pass, which looks them up first.
    struct Targets {
        ItemPhysics* physics = nullptr;
        Transform* parent = nullptr;
        Transform* start = nullptr;
        LineRenderer* line = nullptr;
        Collider* floor = nullptr;
    };
    Targets _targets;
    uint64_t _targetsStamp = 0;  // 0: not looked up yet (the count starts above it)
    // Reused by the per-frame queries so that probing allocates nothing once the buffers have grown.
    std::vector<RaycastHit> _hits;
    // Bots marked by the line, unmarked when the line no longer meets them.
    std::vector<Ref<BotSystem::BotInteractionController>> _botsInView;
};

}  // namespace Items
