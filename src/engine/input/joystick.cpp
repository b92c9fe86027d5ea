#include "platform/joystick.h"

#include <cmath>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/ui/ui_module.h"

LK_REGISTER_COMPONENT(Joystick, "Joystick")

void Joystick::Reflect(Reflector<Joystick>& r) {
    r.Field("handleRange", &Joystick::_handleRange)
        .Field("deadZone", &Joystick::_deadZone)
        .Field("axisOptions", &Joystick::_axisOptions)
        .Field("snapX", &Joystick::_snapX)
        .Field("snapY", &Joystick::_snapY)
        .Field("background", &Joystick::_background)
        .Field("handle", &Joystick::_handle);
}

namespace {
// Half of a 45° sector: a snapped stick turns to the nearest of eight directions.
constexpr float SNAP_HALF_SECTOR = 22.5f;

/// Angle in degrees between the deflection and straight up (0..180).
float AngleFromUp(const Vector2& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length < 1e-6f)
        return 0;
    return std::acos(Math::Clamp(v.y / length, -1.0f, 1.0f)) * Math::RAD2DEG;
}
}  // namespace

Vector2 Joystick::Process(const Vector2& deflection) const {
    Vector2 v = deflection;
    if (_axisOptions == AxisOptions::Horizontal)
        v.y = 0;
    if (_axisOptions == AxisOptions::Vertical)
        v.x = 0;
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length <= _deadZone || length < 1e-6f)
        return {0, 0};
    if (length > 1)
        v /= length;
    float angle = AngleFromUp(v);
    Vector2 out = v;
    if (_snapX) {
        // Near the vertical the horizontal part drops out; elsewhere it is a full left or right.
        bool vertical = angle < SNAP_HALF_SECTOR || angle > 180 - SNAP_HALF_SECTOR;
        out.x = vertical ? 0.0f : (v.x > 0 ? 1.0f : -1.0f);
    }
    if (_snapY) {
        bool horizontal = angle > 90 - SNAP_HALF_SECTOR && angle < 90 + SNAP_HALF_SECTOR;
        out.y = horizontal ? 0.0f : (v.y > 0 ? 1.0f : -1.0f);
    }
    return out;
}

void Joystick::Awake() {
    ShowStick(false);
}

void Joystick::OnEnable() {
    if (UiModule* module = UiModule::Active())
        module->Add(*this);
}

void Joystick::OnDisable() {
    if (UiModule* module = UiModule::Active())
        module->Remove(*this);
    _value = {0, 0};
    _pressed = false;
    _dragging = false;
    ShowStick(false);
}

void Joystick::ShowStick(bool shown) {
    if (RectTransform* background = _background.Get())
        background->GetGameObject().SetActive(shown);
}

float Joystick::RadiusPixels() const {
    if (const RectTransform* background = _background.Get()) {
        float scale = background->GetTransform().LossyScale().x;
        return std::max(1.0f, background->Size().x * 0.5f * scale * _handleRange);
    }
    // Without a drawn base: a tenth of the screen width.
    return std::max(1.0f, static_cast<float>(Screen::Width()) * 0.1f * _handleRange);
}

void Joystick::BeginDrag(const Vector2& point) {
    _dragging = true;
    _origin = point;
    // Shown first: a base that was never active lays itself out when it wakes.
    ShowStick(true);
    if (RectTransform* background = _background.Get()) {
        Transform& t = background->GetTransform();
        t.SetPosition({point.x, point.y, t.Position().z});
    }
}

void Joystick::EndDrag() {
    _dragging = false;
    ShowStick(false);
}

void Joystick::ReadFrame(const InputState& input) {
    Vector2 deflection{0, 0};
    if (_dragging) {
        deflection = (input.pointerPosition - _origin) / RadiusPixels();
        _pressed = true;
    } else if (input.stickOverride) {
        deflection = input.stickValue;
        _pressed = true;
    } else {
        // A game controller's stick, else the keys.
        bool gamepad = input.gamepadAxes.x != 0 || input.gamepadAxes.y != 0;
        deflection = gamepad ? input.gamepadAxes : input.keyboardAxes;
        _pressed = deflection.x != 0 || deflection.y != 0;
    }
    _value = Process(deflection);
    if (RectTransform* handle = _handle.Get()) {
        // The knob shows the deflection before snapping, within the base.
        Vector2 shown = deflection;
        float length = std::sqrt(shown.x * shown.x + shown.y * shown.y);
        if (length > 1)
            shown /= length;
        // The knob's place comes from `shown`, the rectangles above it, their scales and the
        // screen: while none of them changed since its last layout, it would be written where it
        // stands, the same bits again, and only the versions of a bare screen element would move
        // (nothing watches those: no body, collider or agent sits on a joystick).
        Transform& t = handle->GetTransform();
        if (_knob.handle == handle && std::memcmp(&_knob.shown, &shown, sizeof shown) == 0 &&
            _knob.transformVersion == t.WorldVersion() && _knob.layoutVersion == UiModule::LayoutVersion() &&
            _knob.structureVersion == GameObject::StructureVersion() &&
            _knob.screenWidth == Screen::Width() && _knob.screenHeight == Screen::Height()) {
            return;
        }
        float radius = RadiusPixels() / std::max(1e-6f, t.LossyScale().x);
        handle->SetAnchoredPosition(shown * radius);
        _knob = {handle,
                 shown,
                 t.WorldVersion(),
                 UiModule::LayoutVersion(),
                 GameObject::StructureVersion(),
                 Screen::Width(),
                 Screen::Height()};
    }
}
