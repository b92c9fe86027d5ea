#pragma once
/// Turns images (plain, or filled horizontally, vertically or radially) and text labels into
/// triangles for the UI batch: positions in the element's local rectangle, mapped by its matrix.

#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"

class Font;

struct UiVertex {
    Vector3 position;
    Vector2 uv;
    Vector4 color;
};

namespace UiGeometry {
/// Appends the triangles of an image whose local rectangle starts at `min` with `size`.
void AddImage(const Image& image, const Matrix4& toWorld, const Vector2& min, const Vector2& size,
              const Vector4& color, std::vector<UiVertex>& out);
/// Appends the glyph quads of a text laid out in the rectangle.
void AddText(std::string_view text, const Font& font, float fontSize, TextAnchor alignment,
             const Matrix4& toWorld, const Vector2& min, const Vector2& size, const Vector4& color,
             std::vector<UiVertex>& out);
/// The filled part of a rectangle as a polygon fan around its centre (radial fills), in local units.
void RadialFan(const Vector2& min, const Vector2& size, int origin, bool clockwise, float amount,
               std::vector<Vector2>& outline);
}  // namespace UiGeometry
