#pragma once
/// The commands of `ledgekick` that are instruments rather than play: `sim` (many autoplayed runs
/// and their report) and `check` (the assets checked against each other).

#include <filesystem>
#include <functional>
#include <string>

/// What a tool needs of the program that hosts it: a headless engine on an assets folder, without
/// a scene, and its frames. Filled in by main(), which owns the engine.
struct ToolHost {
    std::function<bool(const std::filesystem::path& assets, std::string& error)> startEngine;
    /// Loads a scene now (assets/scenes/<name>.json); false with `error` naming what is wrong.
    std::function<bool(const std::string& scene, std::string& error)> loadScene;
    std::function<void()> runFrame;
    std::function<void()> stopEngine;
    std::filesystem::path defaultAssets;
};

/// Whether the first argument names a tool command.
bool IsToolCommand(const char* word);
/// Runs the tool named by argv[1] with the rest of the arguments; returns the exit code.
int RunToolCommand(int argc, char** argv, const ToolHost& host);
