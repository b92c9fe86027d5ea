/*
 * Gives the fuzz programs a place for their files and a repeatable engine setup. What it writes by
 * default hangs off one scratch folder, which the first call of Scratch makes and an exit handler
 * removes. MirrorAssets fills part of that folder with links, so an input can sit beside shipped
 * files without a copy of them.
 */
#include "fuzz_support.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/log_capture.h"

namespace Fuzz {

namespace {
std::filesystem::path g_scratch;

void RemoveScratch() {
    std::error_code ignored;
    if (!g_scratch.empty())
        std::filesystem::remove_all(g_scratch, ignored);
}
}  // namespace

const std::filesystem::path& Scratch() {
    if (g_scratch.empty()) {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string; it
        // then holds the folder's real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "ledgekick-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_scratch = pattern;
        std::atexit(RemoveScratch);
    }
    return g_scratch;
}

void WriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::filesystem::path MirrorAssets(std::string_view swapped) {
    std::filesystem::path shipped = LK_DEFAULT_ASSETS_DIR;
    std::filesystem::path mirror = Scratch() / "assets";
    // The first call settles which subfolder is swapped: a later call gets the same mirror
    // whatever name it passes.
    if (std::filesystem::exists(mirror))
        return mirror;
    std::filesystem::create_directories(mirror);
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        std::filesystem::path name = entry.path().filename();
        if (name != swapped) {
            std::filesystem::create_symlink(entry.path(), mirror / name);
            continue;
        }
        // A link here would send the input into the shipped folder itself.
        std::filesystem::create_directories(mirror / name);
        for (const auto& file : std::filesystem::directory_iterator(entry.path()))
            std::filesystem::create_symlink(file.path(), mirror / name / file.path().filename());
    }
    return mirror;
}

EngineConfig HeadlessConfig(const std::filesystem::path& assetsDir) {
    EngineConfig config;
    config.assetsDir = assetsDir;
    config.display = Display::None;
    config.virtualFrameTime = 1.0f / 60.0f;
    config.seed = 1;
    return config;
}

void QuietLog() {
    spdlog::set_level(spdlog::level::off);
    LogCapture::Clear();
}

}  // namespace Fuzz
