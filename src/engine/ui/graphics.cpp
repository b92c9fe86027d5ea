// The drawn UI elements: the shared graphic fields, images and text labels.

#include "engine/ui/font.h"
#include "engine/ui/ui_module.h"
#include "platform/ui.h"

void Graphic::Reflect(Reflector<Graphic>& r) {
    r.Field("color", &Graphic::_color).Field("raycastTarget", &Graphic::_raycastTarget);
}

LK_REGISTER_COMPONENT(Image, "Image")

void Image::Reflect(Reflector<Image>& r) {
    r.Inherit<Graphic>()
        .Field("sprite", &Image::_sprite)
        .Field("imageType", &Image::_type)
        .Field("fillMethod", &Image::_fillMethod)
        .Field("fillOrigin", &Image::_fillOrigin)
        .Field("fillClockwise", &Image::_fillClockwise)
        .Field("fillAmount", &Image::_fillAmount);
}

LK_REGISTER_COMPONENT(Text, "Text")

void Text::Reflect(Reflector<Text>& r) {
    r.Inherit<Graphic>()
        .Field("text", &Text::_text)
        .Field("fontSize", &Text::_fontSize)
        .Field("alignment", &Text::_alignment)
        .Field("font", &Text::_font);
}

// A new label is no raycast target, so HitTree passes over it and a tap on a button's caption
// reaches the graphic behind it.
Text::Text() {
    SetRaycastTarget(false);
}

void Text::SetText(std::string_view text) {
    // Same text: nothing to do (and no allocation for labels refreshed every frame).
    if (text != _text)
        _text.assign(text.data(), text.size());
}

// Measures at BAKED_SIZE and scales once at the end. Without an active module, a loaded font or
// any text the size is zero. Lines are split only at '\n', never wrapped to the rectangle.
Vector2 Text::PreferredSize() const {
    UiModule* module = UiModule::Active();
    const Font* font = module ? module->FontFor(_font) : nullptr;
    if (!font || _text.empty())
        return {0, 0};
    float scale = _fontSize / Font::BAKED_SIZE;
    float width = 0;
    int lines = 0;
    size_t begin = 0;
    // The comparison includes the end so that an empty last line counts: "a\n" has size 2, gives
    // lines at begin 0 and 2, and is two lines high. AddText splits the same way, and the two must
    // stay in step.
    while (begin <= _text.size()) {
        size_t end = _text.find('\n', begin);
        if (end == std::string::npos)
            end = _text.size();
        width = std::max(width, font->LineWidth(std::string_view(_text).substr(begin, end - begin)));
        ++lines;
        begin = end + 1;
    }
    return {width * scale, font->LineHeight() * scale * static_cast<float>(lines)};
}
