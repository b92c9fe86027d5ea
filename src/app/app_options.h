#pragma once
/// The command line of `ledgekick`, parsed into plain values.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct AppOptions {
    bool headless = false;
    bool realtime = false;
    std::optional<int> frames;
    std::optional<double> seconds;
    uint64_t seed = 0;
    bool seedGiven = false;
    std::filesystem::path dataDir;
    std::filesystem::path cacheDir;  // empty after parsing: keep nothing between runs
    std::filesystem::path assetsDir;
    std::string scene = "Game";
    std::filesystem::path dumpScene;
    std::filesystem::path inputScript;
    std::filesystem::path screenshot;
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool dev = false;
    std::optional<int> level;
    std::string autoplay;  // empty: nobody plays but the user
    std::filesystem::path record;
    std::filesystem::path runSummary;
    bool exitAtEnd = false;
};

/// Where work kept between runs goes by default ($XDG_CACHE_HOME or ~/.cache), empty when there is
/// no home to put it in.
std::filesystem::path DefaultCacheDir();

/// Parses argv; on --help/--version or a bad option prints the message and returns the exit code.
std::optional<int> ParseCommandLine(int argc, char** argv, AppOptions& options);
