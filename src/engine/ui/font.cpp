/*
 * Bakes the glyphs of a TrueType font into one atlas sprite and measures text with them. Load
 * finds the file, packs the coverage, keeps the line metrics and a quad per glyph, all at the
 * baked size, and copies the coverage into the sprite's alpha. LineWidth decodes UTF-8 with
 * NextCodePoint and looks each result up through GlyphFor, which needs a successful Load first.
 */
#include "engine/ui/font.h"

#include <stb/stb_truetype.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/engine.h"

namespace {
constexpr int FIRST = 32;
constexpr int COUNT = 224;  // to 255
constexpr int ATLAS = 1024;
const char* const SYSTEM_FONT_DIR = "/usr/share/fonts/truetype/dejavu";
}  // namespace

bool Font::Load(const std::string& name, std::string& error) {
    namespace fs = std::filesystem;
    // Tried in this order; the first file that opens is used, even if a later folder has the same
    // font.
    fs::path candidates[] = {Engine::Config().assetsDir / "fonts" / (name + ".ttf"),
                             fs::path(LK_DEFAULT_ASSETS_DIR) / "fonts" / (name + ".ttf"),
                             fs::path(SYSTEM_FONT_DIR) / (name + ".ttf")};
    std::vector<unsigned char> data;
    for (const fs::path& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        break;
    }
    if (data.empty()) {
        error =
            "font \"" + name + "\": expected fonts/" + name + ".ttf in the assets or in " + SYSTEM_FONT_DIR;
        return false;
    }
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error = "font \"" + name + "\": not a TrueType font";
        return false;
    }
    std::vector<unsigned char> coverage(static_cast<size_t>(ATLAS) * ATLAS);
    std::vector<stbtt_packedchar> packed(COUNT);
    stbtt_pack_context pack;
    // Two texels of padding keep neighbouring glyphs from bleeding into each other when the atlas
    // is filtered.
    if (!stbtt_PackBegin(&pack, coverage.data(), ATLAS, ATLAS, 0, 2, nullptr)) {
        error = "font \"" + name + "\": the glyph atlas could not be prepared";
        return false;
    }
    // One sample per pixel keeps Latin-1 at the baked size inside one 1024 atlas; mipmaps smooth
    // the smaller sizes.
    stbtt_PackSetOversampling(&pack, 1, 1);
    int ok = stbtt_PackFontRange(&pack, data.data(), 0, BAKED_SIZE, FIRST, COUNT, packed.data());
    stbtt_PackEnd(&pack);
    if (!ok) {
        error = "font \"" + name + "\": the glyphs do not fit the atlas";
        return false;
    }
    // Converts font units to pixels at the baked size. stb gives the descent as a negative number,
    // so it is negated: -500 units at a scale of 0.02 become 10 pixels below the baseline.
    float scale = stbtt_ScaleForPixelHeight(&info, BAKED_SIZE);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    _ascent = static_cast<float>(ascent) * scale;
    _descent = static_cast<float>(-descent) * scale;
    _lineHeight = static_cast<float>(ascent - descent + gap) * scale;

    _glyphs.resize(COUNT);
    for (int i = 0; i < COUNT; ++i) {
        // The pen starts at zero for each glyph, so its quad is relative to its own origin on the
        // baseline.
        float x = 0, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(packed.data(), ATLAS, ATLAS, i, &x, &y, &q, 0);
        Glyph& g = _glyphs[i];
        // stb lays glyphs out with y down from the baseline; the UI is y up.
        g.min = {q.x0, -q.y1};
        g.max = {q.x1, -q.y0};
        // The texture rows are not flipped along with y: uvMin.y is the glyph's top row and
        // belongs to max.y.
        g.uvMin = {q.s0, q.t0};
        g.uvMax = {q.s1, q.t1};
        g.advance = packed[i].xadvance;
    }

    _atlas = std::make_shared<Sprite>();
    _atlas->name = "font:" + name;
    _atlas->width = ATLAS;
    _atlas->height = ATLAS;
    // Colour is white everywhere and only alpha carries the coverage, so filtered glyph edges
    // don't darken.
    _atlas->pixels.assign(static_cast<size_t>(ATLAS) * ATLAS * 4, 255);
    for (size_t i = 0; i < coverage.size(); ++i)
        _atlas->pixels[i * 4 + 3] = coverage[i];
    return true;
}

const Font::Glyph& Font::GlyphFor(uint32_t codePoint) const {
    // Anything outside 32 to 255, control characters included, becomes '?', which keeps the index
    // within the table: 'A' is 65 and lands at 33.
    if (codePoint < FIRST || codePoint >= FIRST + COUNT)
        codePoint = '?';
    return _glyphs[codePoint - FIRST];
}

// Adds up the advances in pixels at the baked size, without kerning.
float Font::LineWidth(std::string_view line) const {
    float width = 0;
    for (size_t i = 0; i < line.size();)
        width += GlyphFor(NextCodePoint(line, i)).advance;
    return width;
}

// Needs `i` inside the text and moves it on by at least one byte, so a loop over the text ends.
uint32_t Font::NextCodePoint(std::string_view text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c >= 0xC0 && c < 0xE0 && i + 1 < text.size() && (byte(i + 1) & 0xC0) == 0x80) {
        // The bytes C3 A9 give 3 * 64 + 41 = 233, which is é.
        uint32_t cp = ((c & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
        i += 2;
        return cp;
    }
    if (c >= 0xE0 && c < 0xF0 && i + 2 < text.size()) {
        i += 3;
        return '?';  // outside the baked range
    }
    if (c >= 0xF0 && i + 3 < text.size()) {
        i += 4;
        return '?';
    }
    // ASCII ends up here, and so does a byte that starts no complete sequence; it stands for its
    // own value.
    ++i;
    return c;
}
