/*
 * Builds test UI in layers: a button is made on an image, and an image on a rectangle, all on one
 * game object under the given parent. The canvas is made on its own and comes first, as the root
 * to pass as parent.
 */
#include "ui_builder.h"

Canvas* MakeCanvas(const std::string& name, int sortingOrder) {
    GameObject* object = GameObject::Create(name);
    Canvas* canvas = object->AddComponent<Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    return canvas;
}

RectTransform* MakeRect(Component& parent, const std::string& name, const Vector2& position,
                        const Vector2& size, const Vector2& anchorMin, const Vector2& anchorMax) {
    GameObject* object = GameObject::Create(name, &parent.GetTransform());
    // Pins the local scale and rotation, so the rectangle's own settings below decide its size and
    // place within the parent.
    object->GetTransform().SetLocalScale({1, 1, 1});
    object->GetTransform().SetLocalRotation(Math::IDENTITY);
    RectTransform* rect = object->AddComponent<RectTransform>();
    rect->SetAnchors(anchorMin, anchorMax);
    // With equal anchors this is the full size; with stretched ones it is added to the anchored
    // span, so negative values inset.
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

Image* MakeImage(Component& parent, const std::string& name, const Vector2& position, const Vector2& size,
                 const Color& color) {
    RectTransform* rect = MakeRect(parent, name, position, size);
    Image* image = rect->GetGameObject().AddComponent<Image>();
    image->SetColor(color);
    return image;
}

Button* MakeButton(Component& parent, const std::string& name, const Vector2& position, const Vector2& size) {
    Image* image = MakeImage(parent, name, position, size, Color(1, 1, 1, 1));
    return image->GetGameObject().AddComponent<Button>();
}
