#include <cmath>
#include <cstring>

#include "engine/ui/ui_module.h"
#include "platform/ui.h"

LK_REGISTER_COMPONENT(Canvas, "Canvas")

void Canvas::Reflect(Reflector<Canvas>& r) {
    r.Field("renderMode", &Canvas::_renderMode)
        .Field("sortingOrder", &Canvas::_sortingOrder)
        .Field("referenceResolution", &Canvas::_referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::_matchWidthOrHeight)
        .Field("worldSize", &Canvas::_worldSize);
}

float Canvas::ScaleFactor() const {
    if (_renderMode == CanvasRenderMode::WorldSpace)
        return 1;
    int width = Screen::Width(), height = Screen::Height();
    ScaleMemo& memo = _scaleMemo;
    if (memo.width == width && memo.height == height &&
        std::memcmp(&memo.referenceResolution, &_referenceResolution, sizeof(Vector2)) == 0 &&
        std::memcmp(&memo.matchWidthOrHeight, &_matchWidthOrHeight, sizeof(float)) == 0) {
        return memo.scale;  // the same inputs give the same bits
    }
    // Blends the width and height ratios in log space, so a screen twice as wide and half as
    // high as the reference keeps the scale at one for an even match.
    float w = std::log(static_cast<float>(width) / std::max(1.0f, _referenceResolution.x));
    float h = std::log(static_cast<float>(height) / std::max(1.0f, _referenceResolution.y));
    memo = {width, height, _referenceResolution, _matchWidthOrHeight,
            std::exp(w + (h - w) * Math::Clamp01(_matchWidthOrHeight))};
    return memo.scale;
}

Vector2 Canvas::Size() const {
    if (_renderMode == CanvasRenderMode::WorldSpace)
        return _worldSize;
    float scale = ScaleFactor();
    return {static_cast<float>(Screen::Width()) / scale, static_cast<float>(Screen::Height()) / scale};
}

void Canvas::FitScreen() {
    if (_renderMode != CanvasRenderMode::ScreenSpace)
        return;
    Transform& t = GetTransform();
    float scale = ScaleFactor();
    // The canvas's origin is the screen's bottom-left corner, so world positions are pixels.
    t.SetPositionAndRotation({0, 0, 0}, Math::IDENTITY);
    t.SetLocalScale({scale, scale, scale});
}

void Canvas::SetRenderMode(CanvasRenderMode mode, const Vector2& worldSize) {
    _renderMode = mode;
    _worldSize = worldSize;
    UiModule::LayoutChanged();
    FitScreen();
}

void Canvas::Awake() {
    FitScreen();
}

void Canvas::Start() {
    FitScreen();
}

void Canvas::OnEnable() {
    if (UiModule* module = UiModule::Active())
        module->Add(*this);
}
void Canvas::OnDisable() {
    if (UiModule* module = UiModule::Active())
        module->Remove(*this);
}
