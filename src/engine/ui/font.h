#pragma once
/// A TrueType font baked once into a glyph atlas with stb_truetype (Latin-1), and the layout of
/// text lines in it. The atlas is a picture whose alpha is the glyph coverage.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/rendering.h"

class Font {
public:
    /// Pixel height the glyphs are baked at; text of other sizes is scaled from it.
    static constexpr float BAKED_SIZE = 64;

    struct Glyph {
        Vector2 min, max;      // quad relative to the pen, y up, at BAKED_SIZE
        Vector2 uvMin, uvMax;  // atlas coordinates, v down
        float advance = 0;
    };

    /// Loads `<name>.ttf` from assets/fonts or the system's DejaVu folder; false with `error`.
    bool Load(const std::string& name, std::string& error);

    const Sprite& Atlas() const { return *_atlas; }
    const std::shared_ptr<Sprite>& AtlasPtr() const { return _atlas; }
    /// The glyph of a code point (a missing one shows as '?').
    const Glyph& GlyphFor(uint32_t codePoint) const;
    float Ascent() const { return _ascent; }
    float Descent() const { return _descent; }
    float LineHeight() const { return _lineHeight; }
    /// Width of one line at BAKED_SIZE.
    float LineWidth(std::string_view line) const;

    /// Next code point of UTF-8 text (invalid bytes read as Latin-1), advancing `i`.
    static uint32_t NextCodePoint(std::string_view text, size_t& i);

private:
    std::shared_ptr<Sprite> _atlas;
    std::vector<Glyph> _glyphs;  // code points 32..255
    float _ascent = 0;
    float _descent = 0;
    float _lineHeight = 0;
};
