#pragma once
/// Renders the current scene through the engine's PNG capture and reads the file back, so pixel
/// checks see exactly what `--screenshot` writes.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/math.h"

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows from the top

    /// The colour at pixel (x, y) counted from the bottom-left, as the screen coordinates are.
    Color At(int x, int y) const;
    /// Mean colour of a square of side 2 * radius + 1 around (x, y).
    Color Mean(int x, int y, int radius) const;
};

/// Writes a screenshot to `file` and loads it; an empty frame when either step fails.
Frame CaptureFrame(const std::filesystem::path& file);

float Luminance(const Color& c);
