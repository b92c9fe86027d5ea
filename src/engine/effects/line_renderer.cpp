/*
 * Stores the points of a line and lists the component with the active EffectsModule while it is
 * enabled, which is where All reads from. Points are kept as given; only WorldPosition applies the
 * transform, and only when _useWorldSpace is off. A write to a bad index is logged and dropped,
 * while a bad read gives zero.
 */
#include <algorithm>

#include "engine/effects/effects_module.h"
#include "platform/effects.h"
#include "platform/log.h"

LK_REGISTER_COMPONENT(LineRenderer, "LineRenderer")

void LineRenderer::Reflect(Reflector<LineRenderer>& r) {
    r.Field("_positions", &LineRenderer::_positions);
    r.Field("_width", &LineRenderer::_width);
    r.Field("_material", &LineRenderer::_material);
    r.Field("_useWorldSpace", &LineRenderer::_useWorldSpace);
}

namespace {
// Returned by reference when no module is active, so it has to outlive the call.
const std::vector<LineRenderer*> NONE;
// Aim lines have a handful of points; room for them up front keeps per-step edits heap-free.
constexpr size_t RESERVED_POINTS = 16;
}  // namespace

const std::vector<LineRenderer*>& LineRenderer::All() {
    EffectsModule* module = EffectsModule::Active();
    return module ? module->Lines() : NONE;
}

void LineRenderer::Awake() {
    _positions.reserve(std::max(RESERVED_POINTS, _positions.size()));
}

void LineRenderer::OnEnable() {
    if (EffectsModule* module = EffectsModule::Active())
        module->Lines().push_back(this);
}

void LineRenderer::OnDisable() {
    if (EffectsModule* module = EffectsModule::Active()) {
        auto& list = module->Lines();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void LineRenderer::SetPositionCount(int count) {
    // Growing keeps the existing points and adds new ones at zero; a negative count empties the
    // line.
    _positions.resize(static_cast<size_t>(std::max(0, count)), Math::ZERO);
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index < 0 || index >= PositionCount()) {
        Log::Error("LineRenderer on '" + GetGameObject().Name() + "': point " + std::to_string(index) +
                   " set, but the line has " + std::to_string(PositionCount()) + " points");
        return;
    }
    _positions[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount())
        return Math::ZERO;
    return _positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vector3>& positions) {
    _positions.assign(positions.begin(), positions.end());
}

Vector3 LineRenderer::WorldPosition(int index) const {
    // A bad index gives zero here, which in local space comes out as the object's own position.
    Vector3 point = GetPosition(index);
    return _useWorldSpace ? point : GetTransform().TransformPoint(point);
}
