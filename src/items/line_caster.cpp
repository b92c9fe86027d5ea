#include "items/line_caster.h"

#include "items/item_physics.h"

namespace Items {

LK_REGISTER_COMPONENT(Items::LineCaster, "LineCaster")
void LineCaster::Reflect(Reflector<LineCaster>& r) {
    r.Field("_startCastingPoint", &LineCaster::_startCastingPoint);
    r.Field("_endFloorMask", &LineCaster::_endFloorMask);
    r.Field("_checkHitLayers", &LineCaster::_checkHitLayers);
    r.Field("_floorLayers", &LineCaster::_floorLayers);
    r.Field("_castHitSize", &LineCaster::_castHitSize);
    r.Field("_checkFloorDistanceForCastLine", &LineCaster::_checkFloorDistanceForCastLine);
    r.Field("_checkFloorDistanceForFalling", &LineCaster::_checkFloorDistanceForFalling);
    r.Field("_maxLineHorizontalDistance", &LineCaster::_maxLineHorizontalDistance);
    r.Field("_maxLineVerticalDistance", &LineCaster::_maxLineVerticalDistance);
}

void LineCaster::Awake() {
    _parentTransform = GetTransform().Parent();
    _lineRenderer = GetComponent<LineRenderer>();
    _itemPhysics = GetComponentInParent<ItemPhysics>();
    _hits.reserve(16);
}

void LineCaster::Start() {
    IsNeedReset = false;
    if (LineRenderer* line = _lineRenderer.Get())
        line->SetPositionCount(0);
}

void LineCaster::Update() {
    SetGroundPoint();
    if (_isDrawStarted) {
        DrawLine();
        CheckBotInView();
    }
}

void LineCaster::SetGroundPoint() {
    Transform* parent = _parentTransform.Get();
    if (!parent)
        return;
    Vector3 origin = parent->Position() + Vector3{0, 0.1f, 0};
    const Vector3 down{0, -1, 0};
    Physics::RaycastAll(origin, down, _hits, _checkFloorDistanceForCastLine, _floorLayers);
    if (!_hits.empty()) {
        _isOnFloor = true;
        if (Transform* start = _startCastingPoint.Get())
            start->SetPosition(_hits[0].point + Vector3{0, 0.05f, 0});
    } else {
        _isOnFloor = false;
    }
    if (ItemPhysics* physics = _itemPhysics.Get()) {
        Physics::RaycastAll(origin, down, _hits, _checkFloorDistanceForFalling, _floorLayers);
        // An item that has not been kicked since its reset never counts as falling.
        physics->SetConstraintState(_hits.empty() && physics->WasHitted());
    }
}

Vector3 LineCaster::GetEndFloorPoint(bool& isSucces, const Vector3& direction) {
    Transform* start = _startCastingPoint.Get();
    Vector3 origin = start ? start->Position() : GetTransform().Position();
    RaycastHit hit;
    if (Physics::Raycast(origin, Math::Normalized(direction), hit, _maxLineHorizontalDistance,
                         _endFloorMask)) {
        isSucces = true;
        return {hit.point.x, origin.y, hit.point.z};
    }
    return origin;
}

void LineCaster::StartDraw(const Vector3& direction) {
    _isDrawStarted = true;
    bool isSucces = false;
    GetEndFloorPoint(isSucces, direction);
    if (isSucces) {
        IsNeedReset = false;
        _direction = direction;
    }
}

void LineCaster::ResetLineDraw() {
    if (LineRenderer* line = _lineRenderer.Get())
        line->SetPositionCount(0);
}

void LineCaster::DrawLine() {
    LineRenderer* line = _lineRenderer.Get();
    Transform* start = _startCastingPoint.Get();
    if (!line || !start)
        return;
    line->SetPositionCount(3);
    line->SetPosition(0, start->Position());
    bool isSucces = false;
    Vector3 end = GetEndFloorPoint(isSucces, _direction);
    if (!isSucces || !_isOnFloor || IsNeedReset) {
        line->SetPositionCount(0);
        return;
    }
    float y1 = start->Position().y - 0.1f;
    Vector3 edge{end.x, y1, end.z};
    line->SetPosition(1, edge);
    // The item turns to face the edge point about the vertical only: looking down at the ground
    // point would tip it nose first into the floor as it nears the edge.
    if (Transform* parent = _parentTransform.Get())
        parent->LookAt({edge.x, parent->Position().y, edge.z}, Math::UP);
    line->SetPosition(2, {end.x, y1 - _maxLineVerticalDistance, end.z});
}

void LineCaster::CheckBotInView() {
    // Marking the bots along the line (a box sweep over _checkHitLayers, _castHitSize) needs the bot
    // controller, which the game does not have yet; with no bots there is nobody to mark, so the
    // sweep is not run.
}

}  // namespace Items
