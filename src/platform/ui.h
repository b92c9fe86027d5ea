#pragma once
/// The user interface: canvases (on the screen, scaled from a 1080x1920 reference, or placed in the
/// world), rectangles with anchors and pivot, images with fills, text labels, buttons, canvas
/// groups, and value animations of their colour, opacity, fill and position.
///
///     button->onClick = [this] { StartGame(); };           // one click action, replaced by assignment
///     image->SetFillAmount(0.5f);                          // half of a horizontal bar
///     Tweens::Fade(*canvasGroup, 0, 0.2f);                 // the whole subtree fades out
///     Tweens::Move(button->GetTransform(), {x, y + 200, 0}, 0.5f);   // screen pixels
///
/// On a screen canvas the world position of an element is its position in screen pixels (origin
/// bottom-left, y up), so the usual transform animations move UI too. Local positions and sizes
/// are in reference units (1080x1920 for the whole screen). A world-space canvas shows its front
/// along its forward axis: turn that axis toward the camera to face it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/action.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/tween.h"

enum class CanvasRenderMode : int { ScreenSpace = 0, WorldSpace = 1 };

/// The root of a user interface tree. A screen canvas covers the screen and scales its reference
/// resolution to it; a world canvas is a rectangle of `worldSize` units in the 3D scene.
class Canvas final : public Component {
    LK_COMPONENT(Canvas)
public:
    CanvasRenderMode RenderMode() const { return _renderMode; }
    /// Makes a world canvas of `size` units (scaled by its transform), or a screen canvas again.
    void SetRenderMode(CanvasRenderMode mode, const Vector2& worldSize = {100, 100});
    /// Screen pixels per reference unit (1 for world canvases).
    float ScaleFactor() const;
    /// The canvas rectangle in its own units: the scaled screen, or the world size.
    Vector2 Size() const;
    /// Canvases draw (and take taps) in ascending order: higher is on top.
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    void Awake() override;
    /// A screen canvas is placed over the screen again on its first frame: the tree it sits in may
    /// have been moved since it was made (a level is copied, then put in its place).
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiModule;
    /// Places a screen canvas over the screen: on creation, on its first frame and when the
    /// screen size changes.
    void FitScreen();

    CanvasRenderMode _renderMode = CanvasRenderMode::ScreenSpace;
    int _sortingOrder = 0;
    Vector2 _referenceResolution{1080, 1920};
    float _matchWidthOrHeight = 0.5f;  // 0: scale by width, 1: by height
    Vector2 _worldSize{100, 100};
    // The last screen scale and the screen and settings it came from: two logarithms and an
    // exponential for an answer that changes only with the screen, asked for by every layout.
    struct ScaleMemo {
        int width = -1;
        int height = -1;
        Vector2 referenceResolution{0, 0};
        float matchWidthOrHeight = 0;
        float scale = 1;
    };
    mutable ScaleMemo _scaleMemo;
};

/// The rectangle of a UI element inside its parent's rectangle: anchors (fractions of the parent),
/// pivot (fraction of its own size), position of the pivot relative to the anchors, and size
/// beyond the anchors' span. It writes its object's local position; a moved transform moves it.
class RectTransform final : public Component {
    LK_COMPONENT(RectTransform)
public:
    const Vector2& AnchorMin() const { return _anchorMin; }
    const Vector2& AnchorMax() const { return _anchorMax; }
    const Vector2& Pivot() const { return _pivot; }
    void SetAnchors(const Vector2& anchorMin, const Vector2& anchorMax);
    void SetPivot(const Vector2& pivot);
    /// The pivot's offset from the anchors' reference point, read from the transform.
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(const Vector2& position);
    const Vector2& SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(const Vector2& size);
    /// Width and height in local units.
    Vector2 Size() const;
    /// The rectangle in local coordinates: its bottom-left corner and its size.
    void LocalRect(Vector2& min, Vector2& size) const;
    /// The corners in world coordinates (screen pixels on a screen canvas): bottom-left,
    /// top-left, top-right, bottom-right.
    void WorldCorners(Vector3 corners[4]) const;
    /// Whether a screen point (pixels) lies inside the rectangle of this screen element.
    bool ContainsScreenPoint(const Vector2& point) const;

    void Awake() override;

private:
    friend class UiModule;
    /// Recomputes the local position from the anchors (creation, screen size change).
    void Apply();
    Vector2 AnchorReference() const;
    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition{0, 0};
    Vector2 _sizeDelta{100, 100};
};

/// Opacity and tap blocking for a whole subtree. Fully transparent, it takes no taps.
class CanvasGroup final : public Component {
    LK_COMPONENT(CanvasGroup)
public:
    float Alpha() const { return _alpha; }
    void SetAlpha(float alpha) { _alpha = Math::Clamp01(alpha); }
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable) { _interactable = interactable; }
    bool BlocksRaycasts() const { return _blocksRaycasts; }

private:
    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
};

/// Something drawn in a rectangle with a colour: images and text labels.
class Graphic : public Component {
public:
    static void Reflect(Reflector<Graphic>& r);
    const Color& GetColor() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    /// Takes taps (and so hides what lies beneath it from them).
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }

protected:
    Graphic() = default;

private:
    Color _color{1, 1, 1, 1};
    bool _raycastTarget = true;
};

enum class ImageType : int { Simple = 0, Filled = 1 };
enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial360 = 2 };

/// A picture (or a plain colour) in its rectangle; a filled image shows only a share of it.
class Image final : public Graphic {
    LK_COMPONENT(Image)
public:
    const std::shared_ptr<Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }
    ImageType Type() const { return _type; }
    void SetType(ImageType type) { _type = type; }
    FillMethod GetFillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod method) { _fillMethod = method; }
    /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int FillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int origin) { _fillOrigin = origin; }
    bool FillClockwise() const { return _fillClockwise; }
    /// 0..1; only filled images use it.
    float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount) { _fillAmount = Math::Clamp01(amount); }

private:
    std::shared_ptr<Sprite> _sprite;
    ImageType _type = ImageType::Simple;
    FillMethod _fillMethod = FillMethod::Horizontal;
    int _fillOrigin = 0;
    bool _fillClockwise = true;
    float _fillAmount = 1;
};

/// Where text sits in its rectangle (the values stored in scene files).
enum class TextAnchor : int {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// A text label in the DejaVu font.
class Text final : public Graphic {
    LK_COMPONENT(Text)
public:
    Text();
    const std::string& GetText() const { return _text; }
    void SetText(std::string_view text);
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }
    TextAnchor Alignment() const { return _alignment; }
    void SetAlignment(TextAnchor alignment) { _alignment = alignment; }
    /// "DejaVuSans", "DejaVuSans-Bold", ...: assets/fonts/<name>.ttf or the system's DejaVu fonts.
    const std::string& FontName() const { return _font; }
    /// Width and height of the text in local units.
    Vector2 PreferredSize() const;

private:
    std::string _text;
    float _fontSize = 60;
    TextAnchor _alignment = TextAnchor::MiddleCenter;
    std::string _font = "DejaVuSans-Bold";
};

/// One configured click call: an entry point (a reflected method) by name on an object.
struct ButtonCall {
    LK_STRUCT(ButtonCall)
    Ref<GameObject> target;
    std::string method;
};

/// A tap target. A tap is a press and a release on the same button; the click then calls the
/// configured entry points and the `onClick` action.
class Button final : public Component {
    LK_COMPONENT(Button)
public:
    /// The click action set by code; assignment replaces it.
    Action onClick;

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable) { _interactable = interactable; }
    /// Held down by the pointer right now (shown in the pressed tint).
    bool IsPressed() const { return _pressed; }
    /// Clicks as a tap would: configured calls first, then `onClick`.
    void Click();
    /// The colour a pressed button's graphic is multiplied by.
    const Color& PressedTint() const { return _pressedTint; }
    /// Whether the pressed look applies to this graphic (the target graphic, or the own one).
    bool Tints(const Graphic& graphic) const;
    /// The main button of its dialog: Space, Enter and a game controller's main button press the
    /// top-most one that a tap could reach.
    bool IsMain() const { return _main; }
    void SetMain(bool main) { _main = main; }

    void Start() override;
    void OnDisable() override;

private:
    friend class UiModule;
    void SetPressed(bool pressed) { _pressed = pressed; }

    bool _interactable = true;
    bool _main = false;
    Ref<Graphic> _targetGraphic;  // tinted while pressed; the own graphic when unset
    Color _pressedTint{0.78f, 0.78f, 0.78f, 1};
    std::vector<ButtonCall> _onClickCalls;
    bool _pressed = false;
};

namespace Ui {
/// The button a tap at a screen point would reach, or nullptr (nothing there, or something that
/// is not a button lies on top).
Button* ButtonAt(const Vector2& screenPoint);
}  // namespace Ui

namespace Tweens {
/// Colour of an image or text label.
Tween GraphicColor(Graphic& graphic, const Color& to, float duration);
/// Alpha of an image or text label.
Tween Fade(Graphic& graphic, float alpha, float duration);
/// Opacity of a canvas group.
Tween Fade(CanvasGroup& group, float alpha, float duration);
/// Fill amount of an image.
Tween FillAmount(Image& image, float to, float duration);
/// Anchored position of a rectangle.
Tween AnchoredPosition(RectTransform& rect, const Vector2& to, float duration);
}  // namespace Tweens
