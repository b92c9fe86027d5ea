/*
 * Places a rectangle inside its parent's rectangle from anchors, pivot and size delta. Sizes and
 * anchor points are worked out on demand, climbing through ParentRect and LocalRect, while the
 * position is stored in the transform, where Apply writes it. A change of the parent's size
 * therefore moves a child only when the child's own Apply runs. Setters that alter the layout also
 * raise the version kept by UiModule.
 */
#include "engine/ui/ui_module.h"
#include "platform/ui.h"

LK_REGISTER_COMPONENT(RectTransform, "RectTransform")

void RectTransform::Reflect(Reflector<RectTransform>& r) {
    r.Field("anchorMin", &RectTransform::_anchorMin)
        .Field("anchorMax", &RectTransform::_anchorMax)
        .Field("pivot", &RectTransform::_pivot)
        .Field("anchoredPosition", &RectTransform::_anchoredPosition)
        .Field("sizeDelta", &RectTransform::_sizeDelta);
}

namespace {
/// The parent's rectangle in the parent's local units.
void ParentRect(const Transform& t, Vector2& min, Vector2& size) {
    // With no parent, or one with neither component, the rectangle stays empty, so anchors add
    // nothing and the size delta is the whole size.
    min = {0, 0};
    size = {0, 0};
    const Transform* parent = t.Parent();
    if (!parent)
        return;
    if (const RectTransform* rect = parent->GetGameObject().GetComponent<RectTransform>()) {
        rect->LocalRect(min, size);
    } else if (const Canvas* canvas = parent->GetGameObject().GetComponent<Canvas>()) {
        size = canvas->Size();
        // A world canvas is centred on its origin: 200 by 100 starts at (-100, -50). Otherwise it
        // starts at (0, 0).
        if (canvas->RenderMode() == CanvasRenderMode::WorldSpace)
            min = -size * 0.5f;
    }
}
}  // namespace

Vector2 RectTransform::AnchorReference() const {
    Vector2 min, size;
    ParentRect(GetTransform(), min, size);
    return min + size * (_anchorMin + (_anchorMax - _anchorMin) * _pivot);
}

void RectTransform::SetAnchors(const Vector2& anchorMin, const Vector2& anchorMax) {
    // Read back before the anchors change, since the offset is measured from the old reference
    // point. Apply then keeps that offset from the new one.
    _anchoredPosition = AnchoredPosition();
    _anchorMin = anchorMin;
    _anchorMax = anchorMax;
    Apply();
}

void RectTransform::SetPivot(const Vector2& pivot) {
    _anchoredPosition = AnchoredPosition();
    _pivot = pivot;
    Apply();
}

Vector2 RectTransform::AnchoredPosition() const {
    Vector3 local = GetTransform().LocalPosition();
    return Vector2(local.x, local.y) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(const Vector2& position) {
    _anchoredPosition = position;
    Apply();
}

void RectTransform::SetSizeDelta(const Vector2& size) {
    _sizeDelta = size;
    // The anchor reference does not depend on this element's size delta, so its position needs no
    // Apply.
    UiModule::LayoutChanged();
}

Vector2 RectTransform::Size() const {
    Vector2 min, parentSize;
    ParentRect(GetTransform(), min, parentSize);
    // With anchors 0 to 1 in a parent 200 wide, a delta of -20 gives 180; with equal anchors the
    // delta alone is the size.
    return parentSize * (_anchorMax - _anchorMin) + _sizeDelta;
}

void RectTransform::LocalRect(Vector2& min, Vector2& size) const {
    size = Size();
    min = -_pivot * size;
}

void RectTransform::WorldCorners(Vector3 corners[4]) const {
    Vector2 min, size;
    LocalRect(min, size);
    const Matrix4& m = GetTransform().LocalToWorldMatrix();
    const Vector2 local[4] = {min, {min.x, min.y + size.y}, min + size, {min.x + size.x, min.y}};
    for (int i = 0; i < 4; ++i)
        corners[i] = Vector3(m * Vector4(local[i], 0, 1));
}

bool RectTransform::ContainsScreenPoint(const Vector2& point) const {
    Vector2 min, size;
    LocalRect(min, size);
    const Matrix4& m = GetTransform().LocalToWorldMatrix();
    // The element's plane is z = 0 in local space; the screen point is taken on it.
    Matrix4 inverse = glm::inverse(m);
    // The point is used as world x and y at the transform's own depth, which fits canvases whose
    // world units are pixels.
    Vector4 origin = inverse * Vector4(point, m[3].z, 1);
    return origin.x >= min.x && origin.x <= min.x + size.x && origin.y >= min.y && origin.y <= min.y + size.y;
}

void RectTransform::Apply() {
    UiModule::LayoutChanged();
    Transform& t = GetTransform();
    Vector2 p = AnchorReference() + _anchoredPosition;
    t.SetLocalPosition({p.x, p.y, t.LocalPosition().z});
}

void RectTransform::Awake() {
    Apply();
}
