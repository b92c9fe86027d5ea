/*
 * Has the engine write a screenshot, decodes that file to four bytes per pixel and samples colours
 * from it as floats from 0 to 1.
 */
#include "frame_capture.h"

#include <stb/stb_image.h>

#include <algorithm>

#include "engine/core/engine.h"

Color Frame::At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    // Rows are stored from the top, so y is flipped before clamping: in a frame 100 high, y = 0
    // reads row 99, and y = 120 gives -21, clamped to row 0.
    y = std::clamp(height - 1 - y, 0, height - 1);
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Color Frame::Mean(int x, int y, int radius) const {
    Color sum(0, 0, 0, 0);
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            // At clamps, so near an edge the border pixels count more than once.
            Color c = At(x + dx, y + dy);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            sum.a += c.a;
            ++count;
        }
    }
    return {sum.r / count, sum.g / count, sum.b / count, sum.a / count};
}

Frame CaptureFrame(const std::filesystem::path& file) {
    Frame frame;
    if (!Engine::Screenshot(file))
        return frame;
    int channels = 0;
    unsigned char* pixels = stbi_load(file.string().c_str(), &frame.width, &frame.height, &channels, 4);
    if (!pixels)
        return frame;
    frame.rgba.assign(pixels, pixels + static_cast<size_t>(frame.width) * frame.height * 4);
    stbi_image_free(pixels);
    return frame;
}

float Luminance(const Color& c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}
