// Value animations of UI elements, built on the generic float and vector animations.

#include "platform/ui.h"

namespace {
// The animation passes its target as a plain Object, and both static casts go unchecked, so this
// setter must only be paired with a Graphic, as GraphicColor below does through its parameter
// type.
void SetGraphicColor(Object& target, const Vector4& value, uint32_t) {
    static_cast<Graphic&>(static_cast<Component&>(target)).SetColor(Color::FromVector(value));
}
// Reads the colour again at each step and replaces only alpha, so a change to red, green or blue
// made during a fade is kept.
void SetGraphicAlpha(Object& target, float value, uint32_t) {
    Graphic& graphic = static_cast<Graphic&>(static_cast<Component&>(target));
    Color c = graphic.GetColor();
    c.a = value;
    graphic.SetColor(c);
}
void SetGroupAlpha(Object& target, float value, uint32_t) {
    static_cast<CanvasGroup&>(static_cast<Component&>(target)).SetAlpha(value);
}
void SetFill(Object& target, float value, uint32_t) {
    static_cast<Image&>(static_cast<Component&>(target)).SetFillAmount(value);
}
void SetAnchored(Object& target, const Vector4& value, uint32_t) {
    static_cast<RectTransform&>(static_cast<Component&>(target)).SetAnchoredPosition({value.x, value.y});
}
}  // namespace

namespace Tweens {
// The start colour is read once, at this call. All four channels are then written at each step,
// alpha included.
Tween GraphicColor(Graphic& graphic, const Color& to, float duration) {
    return Vector(graphic, graphic.GetColor().ToVector(), to.ToVector(), duration, &SetGraphicColor);
}
Tween Fade(Graphic& graphic, float alpha, float duration) {
    return Float(graphic, graphic.GetColor().a, alpha, duration, &SetGraphicAlpha);
}
Tween Fade(CanvasGroup& group, float alpha, float duration) {
    return Float(group, group.Alpha(), alpha, duration, &SetGroupAlpha);
}
Tween FillAmount(Image& image, float to, float duration) {
    return Float(image, image.FillAmount(), to, duration, &SetFill);
}
// The vector animation carries four floats; z and w are filled with 0 and SetAnchored drops them.
Tween AnchoredPosition(RectTransform& rect, const Vector2& to, float duration) {
    Vector2 from = rect.AnchoredPosition();
    return Vector(rect, {from.x, from.y, 0, 0}, {to.x, to.y, 0, 0}, duration, &SetAnchored);
}
}  // namespace Tweens
