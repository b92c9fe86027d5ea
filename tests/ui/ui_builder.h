#pragma once
/// Small UI trees built in code for tests: a screen canvas and rectangles placed in it.

#include <string>

#include "platform/ui.h"

/// A screen canvas at the root of the scene.
Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0);
/// A rectangle under `parent` (a canvas or another rectangle), anchored at the parent's centre
/// unless anchors are given; positions and sizes in reference units.
RectTransform* MakeRect(Component& parent, const std::string& name, const Vector2& position,
                        const Vector2& size, const Vector2& anchorMin = {0.5f, 0.5f},
                        const Vector2& anchorMax = {0.5f, 0.5f});
/// An image with a colour on a new rectangle.
Image* MakeImage(Component& parent, const std::string& name, const Vector2& position, const Vector2& size,
                 const Color& color);
/// An image with a button on a new rectangle.
Button* MakeButton(Component& parent, const std::string& name, const Vector2& position, const Vector2& size);
