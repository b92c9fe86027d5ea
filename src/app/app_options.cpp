/*
 * Turns argv into AppOptions. CLI11 checks the options and writes their values into the caller's
 * struct; after a good parse the closing steps fill in what was left out. Where an empty or zero
 * value has a meaning of its own (--seed, --cache-dir, --autoplay), those steps ask whether the
 * option was given, not just what it holds. Default folders come from the environment, the XDG
 * variables ahead of HOME.
 */
#include "app/app_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {
// A variable that is set but empty counts as unset. With HOME=/home/u and no XDG_DATA_HOME the
// result is /home/u/.local/share/ledgekick; with neither, the settings go under the current
// folder, so there is a path in every case.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "ledgekick";
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "ledgekick";
    }
    return std::filesystem::current_path() / ".ledgekick";
}

}  // namespace

// Unlike the settings, cached work can be done again, so with no home the answer is an empty path
// rather than a folder wherever the program was started.
std::filesystem::path DefaultCacheDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "ledgekick";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "ledgekick";
    return {};
}

namespace {
// CLI11's range check compares, and every comparison with NaN is false: refuse it first.
const CLI::Validator FINITE(
    [](const std::string& text) {
        double value = 0;
        // from_chars stops at the first character it cannot use, so "1.5x" gives 1.5 without an
        // error; comparing `end` with the end of the text is what refuses it. It also reads "nan"
        // and "inf" as valid numbers, hence the isfinite test.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::string("expected a finite number, got ") + text;
        // For CLI11 an empty string means the value passed; other text is the error it reports.
        return std::string();
    },
    "NUMBER");

// Only plain decimal digits that fit 64 bits: "-1" or a 30-digit seed would otherwise be wrapped or
// clamped into some other seed without a word.
const CLI::Validator SEED(
    [](const std::string& text) {
        uint64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // 18446744073709551616, one past the largest seed, comes back as an out-of-range error,
        // and "12x" stops before the end of the text.
        if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size())
            return "expected a whole number from 0 to 18446744073709551615, got " + text;
        return std::string();
    },
    "UINT64");
}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, AppOptions& options) {
    CLI::App app{
        "ledgekick: kick heavy crates off the ledge onto the climbing bots, charge the bear, win the level."};
    app.set_version_flag("--version", std::string("ledgekick ") + LK_VERSION);
    app.add_flag("--headless", options.headless,
                 "Run without a window (also chosen when no display is found)");
    app.add_flag("--realtime", options.realtime,
                 "Pace a headless run in real time instead of as fast as possible");
    app.add_option("--frames", options.frames, "Stop after this many frames")
        ->check(CLI::Range(1, 100000000));
    app.add_option("--seconds", options.seconds, "Stop after this many seconds of game time")
        ->check(FINITE)
        ->check(CLI::Range(0.001, 1e7));
    app.add_option("--seed", options.seed,
                   "Seed of the game's random numbers (a run with the same seed repeats)")
        ->check(SEED);
    app.add_option("--data-dir", options.dataDir, "Folder of the settings (prefs.json) and analytics.jsonl");
    std::string cacheDir;
    auto* cacheOption = app.add_option("--cache-dir", cacheDir,
                                       "Folder of work kept between runs (nav-mesh bakes); \"\" keeps none");
    app.add_option("--assets", options.assetsDir, "Folder of the game's assets")
        ->check(CLI::ExistingDirectory);
    app.add_option("--scene", options.scene, "Scene to start (assets/scenes/<NAME>.json)");
    app.add_option("--dump-scene", options.dumpScene,
                   "At exit, write every scene object and its components as JSON");
    app.add_option("--input", options.inputScript, "Timed joystick and tap events to play (JSON)")
        ->check(CLI::ExistingFile);
    app.add_option("--screenshot", options.screenshot,
                   "At exit, write the last frame as a PNG (works headless too)");
    app.add_option("--width", options.width, "Window width in pixels")->check(CLI::Range(64, 8192));
    app.add_option("--height", options.height, "Window height in pixels")->check(CLI::Range(64, 8192));
    app.add_flag("--fullscreen", options.fullscreen, "Open the window full screen");
    app.add_flag("--dev", options.dev, "Offer the developer button (wakes the bear) in the settings fan");
    app.add_option("--level", options.level, "Play this level (stored in the settings as the next level)")
        ->check(CLI::Range(1, 100000));
    // The value may be left out, which leaves the text empty; the set has "" in it so that a bare
    // --autoplay passes the check and can become greedy after the parse.
    app.add_option("--autoplay", options.autoplay,
                   "Let the autoplayer play through the stick and taps: idle, random or greedy (default)")
        ->expected(0, 1)
        ->check(CLI::IsMember({"", "idle", "random", "greedy"}));
    app.add_option("--record", options.record,
                   "At exit, write the input that was played as an --input script");
    app.add_option("--run-summary", options.runSummary,
                   "At exit, write how the level run went (result, waves, kills, kicks) as JSON");
    app.add_flag("--exit-at-end", options.exitAtEnd,
                 "Stop a second of game time after the run is won or lost");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version arrive here as exceptions too, and exit returns 0 for them. The
        // defaults below have not been applied at this point, so the caller should stop with the
        // code and not use the options.
        return app.exit(e);
    }
    // Tells "--seed 0" from no seed at all, as both leave the value at 0.
    options.seedGiven = app.count("--seed") > 0;
    if (app.count("--autoplay") > 0 && options.autoplay.empty())
        options.autoplay = "greedy";
    if (options.dataDir.empty())
        options.dataDir = DefaultDataDir();
    // Given as "", the option yields an empty path, which turns the cache off; only when it is
    // absent does the default folder apply. An empty --data-dir, by contrast, falls back to its
    // default above.
    options.cacheDir = cacheOption->count() > 0 ? std::filesystem::path(cacheDir) : DefaultCacheDir();
    if (options.assetsDir.empty())
        options.assetsDir = LK_DEFAULT_ASSETS_DIR;
    return std::nullopt;
}
