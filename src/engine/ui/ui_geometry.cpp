/*
 * Builds plain triangle lists, without indices, for images and text. AddImage and AddText work out
 * corners in the element's local rectangle, and Emit maps each one through the matrix, so elements
 * with different transforms can share one batch. Output is appended to the caller's list, and an
 * empty text or a zero fill adds nothing. Radial fills take a detour through RadialFan, whose
 * outline is then cut into triangles around the centre.
 */
#include "engine/ui/ui_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"

namespace {

void Emit(const Matrix4& m, const Vector2& p, const Vector2& uv, const Vector4& color,
          std::vector<UiVertex>& out) {
    Vector4 world = m * Vector4(p.x, p.y, 0, 1);
    out.push_back({Vector3(world), uv, color});
}

void Quad(const Matrix4& m, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1, const Vector4& color,
          std::vector<UiVertex>& out) {
    // uv1.y may be above or below uv0.y: glyph atlases run top-down, pictures bottom-up.
    Emit(m, {p0.x, p0.y}, {uv0.x, uv0.y}, color, out);
    Emit(m, {p1.x, p0.y}, {uv1.x, uv0.y}, color, out);
    Emit(m, {p1.x, p1.y}, {uv1.x, uv1.y}, color, out);
    Emit(m, {p0.x, p0.y}, {uv0.x, uv0.y}, color, out);
    Emit(m, {p1.x, p1.y}, {uv1.x, uv1.y}, color, out);
    Emit(m, {p0.x, p1.y}, {uv0.x, uv1.y}, color, out);
}

// Follows a ray from the centre to the rectangle's edge, taking the nearer of the vertical and
// horizontal sides. With half size (50, 25) and angle 0 it ends 50 to the right. A direction
// nearly parallel to a side gets a huge distance instead of a division by almost zero.
Vector2 Boundary(const Vector2& centre, const Vector2& half, float angle) {
    Vector2 d{std::cos(angle), std::sin(angle)};
    float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
    return centre + d * std::min(tx, ty);
}

}  // namespace

namespace UiGeometry {

void RadialFan(const Vector2& min, const Vector2& size, int origin, bool clockwise, float amount,
               std::vector<Vector2>& outline) {
    outline.clear();
    amount = Math::Clamp01(amount);
    if (amount <= 0)
        return;
    Vector2 half = size * 0.5f;
    Vector2 centre = min + half;
    const float starts[4] = {-Math::PI / 2, 0, Math::PI / 2, Math::PI};  // bottom, right, top, left
    float start = starts[std::clamp(origin, 0, 3)];
    // Angles grow anticlockwise with y up, so a clockwise sweep is negative: a quarter fill gives
    // -PI / 2.
    float sweep = 2 * Math::PI * amount * (clockwise ? -1.0f : 1.0f);
    // Taken from the real proportions, since the corners lie at 45 degrees only in a square. The
    // order is top right, top left, bottom left, bottom right.
    float cornerAngle = std::atan2(half.y, half.x);
    const float corners[4] = {cornerAngle, Math::PI - cornerAngle, Math::PI + cornerAngle,
                              2 * Math::PI - cornerAngle};
    outline.push_back(centre);
    outline.push_back(Boundary(centre, half, start));
    // Walk the sweep in steps, stopping at each corner so the rectangle's outline stays exact.
    const int STEPS = 32;
    float previous = 0;
    for (int i = 1; i <= STEPS; ++i) {
        float t = sweep * static_cast<float>(i) / STEPS;
        float within[8];
        int count = 0;
        // The start plus a full sweep can run from -2.5 PI to 3 PI, beyond the 0 to 2 PI of the
        // corner angles, so each corner is also tried whole turns away.
        for (int k = -2; k <= 2; ++k) {
            for (float corner : corners) {
                float c = corner + 2 * Math::PI * static_cast<float>(k) - start;
                // Both ends are left out because the points at the step's ends are added anyway; a
                // corner there would only be doubled.
                bool between = sweep > 0 ? (c > previous && c < t) : (c < previous && c > t);
                if (between && count < 8)
                    within[count++] = c;
            }
        }
        // At most a few corners per step: an insertion sort along the sweep.
        for (int a = 1; a < count; ++a) {
            for (int b = a; b > 0 && (sweep > 0 ? within[b] < within[b - 1] : within[b] > within[b - 1]);
                 --b) {
                std::swap(within[b], within[b - 1]);
            }
        }
        for (int k = 0; k < count; ++k)
            outline.push_back(Boundary(centre, half, start + within[k]));
        outline.push_back(Boundary(centre, half, start + t));
        previous = t;
    }
}

void AddImage(const Image& image, const Matrix4& m, const Vector2& min, const Vector2& size,
              const Vector4& color, std::vector<UiVertex>& out) {
    Vector2 max = min + size;
    if (image.Type() != ImageType::Filled) {
        // Image types other than Filled are one stretched quad. The bottom edge takes v = 1 and
        // the top v = 0, and the fills below keep to the same direction.
        Quad(m, min, max, {0, 1}, {1, 0}, color, out);
        return;
    }
    float f = image.FillAmount();
    if (f <= 0)
        return;
    switch (image.GetFillMethod()) {
        case FillMethod::Horizontal: {
            bool fromRight = image.FillOrigin() == 1;
            float x0 = fromRight ? max.x - size.x * f : min.x;
            float x1 = fromRight ? max.x : min.x + size.x * f;
            // The texture is cut along with the quad, so the picture is uncovered rather than
            // squeezed. With width 200, an amount of 0.25 from the right covers x 150 to 200 and u
            // 0.75 to 1.
            float u0 = (x0 - min.x) / size.x, u1 = (x1 - min.x) / size.x;
            Quad(m, {x0, min.y}, {x1, max.y}, {u0, 1}, {u1, 0}, color, out);
            break;
        }
        case FillMethod::Vertical: {
            bool fromTop = image.FillOrigin() == 1;
            float y0 = fromTop ? max.y - size.y * f : min.y;
            float y1 = fromTop ? max.y : min.y + size.y * f;
            float v0 = 1 - (y0 - min.y) / size.y, v1 = 1 - (y1 - min.y) / size.y;
            Quad(m, {min.x, y0}, {max.x, y1}, {0, v0}, {1, v1}, color, out);
            break;
        }
        case FillMethod::Radial360: {
            // Reused between calls so that radial fills do not allocate each frame; RadialFan
            // clears it first.
            thread_local std::vector<Vector2> outline;
            if (outline.capacity() < 128)
                outline.reserve(128);
            RadialFan(min, size, image.FillOrigin(), image.FillClockwise(), f, outline);
            auto uv = [&](const Vector2& p) {
                return Vector2{(p.x - min.x) / size.x, 1 - (p.y - min.y) / size.y};
            };
            // Point 0 is the centre, and each pair of neighbours makes a triangle with it. Writing
            // i + 1 < size also copes with an empty outline, where size - 1 would wrap round.
            for (size_t i = 1; i + 1 < outline.size(); ++i) {
                Emit(m, outline[0], uv(outline[0]), color, out);
                Emit(m, outline[i], uv(outline[i]), color, out);
                Emit(m, outline[i + 1], uv(outline[i + 1]), color, out);
            }
            break;
        }
    }
}

void AddText(std::string_view text, const Font& font, float fontSize, TextAnchor alignment, const Matrix4& m,
             const Vector2& min, const Vector2& size, const Vector4& color, std::vector<UiVertex>& out) {
    if (text.empty())
        return;
    float scale = fontSize / Font::BAKED_SIZE;
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    float lineHeight = font.LineHeight() * scale;
    float blockHeight = lineHeight * static_cast<float>(lines);
    // Relies on TextAnchor listing its values row by row, three to a row: value 5 gives column 2
    // and row 1, middle right.
    int column = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
    int row = static_cast<int>(alignment) / 3;     // 0 upper, 1 middle, 2 lower
    // In a rectangle from 0 to 100, a block 40 high has its top at 100, 70 or 40 for upper, middle
    // and lower.
    float top =
        row == 0 ? min.y + size.y : (row == 1 ? min.y + (size.y + blockHeight) * 0.5f : min.y + blockHeight);
    float baseline = top - font.Ascent() * scale;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        float width = font.LineWidth(line) * scale;
        // Each line is aligned by its own width. Nothing is clipped, so a centred line wider than
        // the rectangle sticks out on both sides.
        float x =
            column == 0 ? min.x : (column == 1 ? min.x + (size.x - width) * 0.5f : min.x + size.x - width);
        // NextCodePoint moves i on by the bytes it reads, so the loop has no step of its own.
        for (size_t i = 0; i < line.size();) {
            const Font::Glyph& g = font.GlyphFor(Font::NextCodePoint(line, i));
            // A glyph without width, such as a space, draws nothing but still moves the pen.
            if (g.max.x > g.min.x) {
                Vector2 p0{x + g.min.x * scale, baseline + g.min.y * scale};
                Vector2 p1{x + g.max.x * scale, baseline + g.max.y * scale};
                Quad(m, p0, p1, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, color, out);
            }
            x += g.advance * scale;
        }
        baseline -= lineHeight;
        begin = end + 1;
    }
}

}  // namespace UiGeometry
