#pragma once
/// What the fuzz programs share: a private scratch folder, writing an input into it as a file, and
/// an assets folder that mirrors the shipped one with one file swapped for the input.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "engine/core/engine.h"

namespace Fuzz {
/// A folder of this process, made on first use and emptied at exit.
const std::filesystem::path& Scratch();
/// Writes `size` bytes to `file` (made with its folders).
void WriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size);
/// An assets folder under the scratch folder whose entries link to the shipped assets, except the
/// subfolder `swapped`, which is a real folder holding links to the shipped files of that folder;
/// the fuzz input is written next to them.
std::filesystem::path MirrorAssets(std::string_view swapped);
/// The engine headless on the virtual clock, logging nothing (the fuzzers' inputs are almost all
/// bad, and a log line each would only slow them down).
EngineConfig HeadlessConfig(const std::filesystem::path& assetsDir);
void QuietLog();
}  // namespace Fuzz
