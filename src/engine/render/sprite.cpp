#include <stb/stb_image.h>

#include "engine/render/gpu_resources.h"
#include "platform/log.h"
#include "platform/rendering.h"

Sprite::~Sprite() {
    GpuResources::ReleaseTexture(_deviceHandle, _deviceGeneration);
}

const std::vector<uint8_t>& Sprite::Pixels() const {
    if (_file.empty())
        return pixels;
    std::string file = std::move(_file);
    _file.clear();
    int w = 0, h = 0, channels = 0;
    unsigned char* decoded = stbi_load(file.c_str(), &w, &h, &channels, 4);
    const size_t size = static_cast<size_t>(width) * height * 4;
    if (decoded && w == width && h == height) {
        pixels.assign(decoded, decoded + size);
    } else {
        // The header was read when the sprite was loaded; a file broken past it (or changed since)
        // draws as a clear picture of the same size.
        const char* reason = decoded ? "its size changed since it was loaded" : stbi_failure_reason();
        Log::Warn("sprites/" + name + ".png: expected a readable PNG (" +
                  (reason ? reason : "unknown reason") + "); drawn clear");
        pixels.assign(size, 0);
    }
    stbi_image_free(decoded);
    return pixels;
}
