#pragma once
/// The on-screen floating joystick: it appears where a finger (or the mouse) presses inside its
/// rectangle and reports a horizontal and a vertical value in -1..1 and whether it is pressed.
/// WASD, the arrow keys and a game controller's left stick drive the same values on the desktop;
/// input scripts and the autoplayer hold it too. Hiding its object (or a parent) releases it.
///
///     float x = _moveStick->Horizontal(), y = _moveStick->Vertical();
///     if (_moveStick->IsPressed()) StartDialog::INSTANCE->StartGame();

#include "platform/scene.h"
#include "platform/ui.h"

struct InputState;

/// Which axes the stick moves along.
enum class AxisOptions : int { Both = 0, Horizontal = 1, Vertical = 2 };

class Joystick final : public Component {
    LK_COMPONENT(Joystick)
public:
    float Horizontal() const { return _value.x; }
    float Vertical() const { return _value.y; }
    Vector2 Direction() const { return _value; }
    bool IsPressed() const { return _pressed; }

    /// Deflections below this share of the full range read as zero (0..1).
    float DeadZone() const { return _deadZone; }
    void SetDeadZone(float deadZone) { _deadZone = Math::Clamp01(deadZone); }
    /// A snapped axis reads -1, 0 or 1: the stick then points in one of eight directions.
    void SetSnap(bool snapX, bool snapY) {
        _snapX = snapX;
        _snapY = snapY;
    }
    void SetAxisOptions(AxisOptions options) { _axisOptions = options; }

    /// The value a raw deflection (1 = the full range) gives with this stick's settings.
    Vector2 Process(const Vector2& deflection) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiModule;
    /// A press inside the stick's rectangle (screen pixels).
    void BeginDrag(const Vector2& point);
    void EndDrag();
    /// The frame's input: the dragging pointer, else a scripted stick, else a controller, else keys.
    void ReadFrame(const InputState& input);
    /// Screen pixels of a full deflection.
    float RadiusPixels() const;
    void ShowStick(bool shown);

    float _handleRange = 1;
    float _deadZone = 0;
    AxisOptions _axisOptions = AxisOptions::Both;
    bool _snapX = false;
    bool _snapY = false;
    Ref<RectTransform> _background;  // appears at the press; its half width is the full range
    Ref<RectTransform> _handle;      // child of the background, follows the finger

    Vector2 _value{0, 0};
    bool _pressed = false;
    bool _dragging = false;
    Vector2 _origin{0, 0};
    // What the knob was last laid out from (see ReadFrame).
    struct KnobLayout {
        const RectTransform* handle = nullptr;
        Vector2 shown{0, 0};
        uint64_t transformVersion = 0;
        uint64_t layoutVersion = 0;
        uint64_t structureVersion = 0;
        int screenWidth = 0;
        int screenHeight = 0;
    };
    KnobLayout _knob;
};
