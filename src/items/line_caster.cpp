#include "items/line_caster.h"

#include <algorithm>

#include "enemies/bot_interaction_controller.h"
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
    _botsInView.reserve(16);
    _targetsStamp = 0;
}

void LineCaster::KeepTargets() {
    uint64_t stamp = GameObject::StructureVersion();
    if (stamp == _targetsStamp)
        return;
    _targets = {_itemPhysics.Get(), _parentTransform.Get(), _startCastingPoint.Get(), _lineRenderer.Get(),
                _probeFloor.Get()};
    _targetsStamp = stamp;
}

void LineCaster::Start() {
    IsNeedReset = false;
    if (LineRenderer* line = _lineRenderer.Get())
        line->SetPositionCount(0);
}

void LineCaster::Update() {
    // Looked up once a frame: the item's physics goes only at the end of a frame.
    KeepTargets();
    ItemPhysics* physics = _targets.physics;
    SetGroundPoint(physics);
    if (!physics || !physics->IsGrabbed()) {
        KeepTargets();  // the kick's constraint state may wake children
        HideUnlessHeld();
    }
    if (_isDrawStarted) {
        DrawLine();
        CheckBotInView();
    }
}

void LineCaster::SetGroundPoint(ItemPhysics* physics) {
    Transform* parent = _targets.parent;
    if (!parent)
        return;
    Vector3 origin = parent->Position() + Vector3{0, 0.1f, 0};
    if (!ProbeStillHolds(origin))
        ProbeFloor(origin);
    if (_isOnFloor) {
        // Moved only when the floor point moved: every transform move makes the next query push
        // the physics world's transforms again. Checked every frame, as the item turning about its
        // origin carries the point along without changing the probe.
        Transform* start = _targets.start;
        Vector3 point = _probeFloorPoint + Vector3{0, 0.05f, 0};
        if (start && !(_startPlaced && start->WorldVersion() == _startVersion && point == _startPoint)) {
            if (start->Position() != point)
                start->SetPosition(point);
            // While nothing writes the point or its parents, it stays where this left it; placing
            // it again there (its world position may round off the floor point) would write the
            // same local position, moving nothing but the versions.
            _startPlaced = true;
            _startVersion = start->WorldVersion();
            _startPoint = point;
        }
    }
    // An item that has not been kicked since its reset never counts as falling. Set every frame,
    // even from a kept probe: the kick changes it, and every caster of an item writes it in turn.
    if (physics)
        physics->SetConstraintState(!_probeOverFloor && physics->WasHitted());
}

void LineCaster::ProbeFloor(const Vector3& origin) {
    const Vector3 down{0, -1, 0};
    // Only the nearest floor hit is read; the longer probe for falling asks the same ray further
    // down, so a floor found by the short one answers it too.
    RaycastHit floor;
    _isOnFloor = Physics::Raycast(origin, down, floor, _checkFloorDistanceForCastLine, _floorLayers);
    Collider* found = floor.collider;
    if (_isOnFloor)
        _probeFloorPoint = floor.point;
    _probeOverFloor = _isOnFloor && _checkFloorDistanceForFalling >= _checkFloorDistanceForCastLine;
    if (!_probeOverFloor && _itemPhysics) {
        _probeOverFloor = Physics::Raycast(origin, down, floor, _checkFloorDistanceForFalling, _floorLayers);
        if (!_isOnFloor)
            found = floor.collider;
    }
    _probeFloor = found;
    _targets.floor = found;
    _probeFloorVersion = found ? found->GetTransform().WorldVersion() : 0;
    _probeOrigin = origin;
    _hasProbe = true;
}

bool LineCaster::ProbeStillHolds(const Vector3& origin) const {
    // Kept only while the item stays exactly where it was (not pushed, carried, kicked or
    // respawned) and the floor it found is still there as it was: switched on, on a floor layer,
    // not moved. A probe that found no floor is cast again, as only a falling or carried item has
    // none below. Another floor could change the answer only by appearing between the item and its
    // floor, inside the item or the gap under it; the floor layers hold the level's fixed geometry,
    // placed when the game manager copies the level, before any item is spawned.
    if (!_hasProbe || origin != _probeOrigin)
        return false;
    const Collider* floor = _targets.floor;
    return floor && floor->IsActiveAndEnabled() && _floorLayers.Contains(floor->GetGameObject().Layer()) &&
           floor->GetTransform().WorldVersion() == _probeFloorVersion;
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

void LineCaster::HideUnlessHeld() {
    // Only a held item shows where a kick would go: once kicked, dropped or thrown by the splash,
    // its line and its marks go at once, wherever the item comes to rest.
    LineRenderer* line = _targets.line;
    if (!_isDrawStarted && (!line || line->PositionCount() == 0) && _botsInView.empty())
        return;
    _isDrawStarted = false;
    ResetLineDraw();
    CheckBotInView();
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
    LineRenderer* line = _lineRenderer.Get();
    if (!line || line->PositionCount() < 2) {
        for (const Ref<BotSystem::BotInteractionController>& bot : _botsInView) {
            if (bot)
                bot->SetHitState(false);
        }
        _botsInView.clear();
        return;
    }
    Vector3 origin = GetTransform().Position();
    Vector3 dir = Math::Normalized(line->GetPosition(1) - origin);
    if (Math::IsZero(dir))
        return;
    Physics::BoxCastAll(origin, _castHitSize, dir, _hits, Math::LookRotation(dir, Math::UP), 100,
                        _checkHitLayers);
    for (const RaycastHit& hit : _hits) {
        GameObject* object = hit.GetGameObject();
        auto* bot = object ? object->GetComponent<BotSystem::BotInteractionController>() : nullptr;
        if (!bot)
            continue;
        auto found =
            std::find(_botsInView.begin(), _botsInView.end(), Ref<BotSystem::BotInteractionController>(bot));
        if (found != _botsInView.end())
            _botsInView.erase(found);
    }
    for (const Ref<BotSystem::BotInteractionController>& bot : _botsInView) {
        if (bot)
            bot->SetHitState(false);
    }
    _botsInView.clear();
    for (const RaycastHit& hit : _hits) {
        GameObject* object = hit.GetGameObject();
        auto* bot = object ? object->GetComponent<BotSystem::BotInteractionController>() : nullptr;
        if (!bot || bot->IsClimbed())
            continue;
        _botsInView.emplace_back(bot);
        bot->SetHitState(true);
    }
}

}  // namespace Items
