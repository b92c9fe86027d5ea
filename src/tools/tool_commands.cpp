/*
 * Dispatches the command-line tools: the tool word selects a command, which gets the remaining
 * arguments and whose result becomes the exit code. `sim` needs only the path of this executable,
 * while `check` borrows the host's engine callbacks and a level loader that runs the frames
 * itself.
 */
#include "tools/tool_commands.h"

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <vector>

#include "flow/game_manager.h"
#include "platform/navigation.h"
#include "platform/prefs.h"
#include "tools/asset_check.h"
#include "tools/sim_command.h"

namespace {

/// This program's own file, so that the simulator's workers run the same build.
std::filesystem::path OwnProgram(const char* argv0) {
    std::error_code ec;
    // This link names the running binary whatever argv[0] says; argv[0] is only the fallback when
    // the link can't be read.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return self;
    return std::filesystem::absolute(argv0);
}

}  // namespace

bool IsToolCommand(const char* word) {
    return std::strcmp(word, "sim") == 0 || std::strcmp(word, "check") == 0;
}

int RunToolCommand(int argc, char** argv, const ToolHost& host) {
    // Needs argc of at least 2: `ledgekick sim a b` leaves a and b.
    std::vector<std::string> arguments(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "sim") == 0)
        return RunSimCommand(arguments, OwnProgram(argv[0]));
    if (std::strcmp(argv[1], "check") == 0) {
        auto loadLevel = [&host](int level, std::string& error) {
            // As a player who reached the level: the settings name it, the game scene places it.
            Prefs::SetInt("LevelId", level);
            if (!host.loadScene("Game", error))
                return false;
            // The level and its nav mesh may appear some frames after the scene loads, so this
            // returns at the first frame that has both.
            for (int frame = 0; frame < 20; ++frame) {
                host.runFrame();
                if (GameManager::INSTANCE && GameManager::INSTANCE->SpawnedLevel() && NavMesh::IsBuilt())
                    return true;
            }
            error = "no level with a nav mesh after 20 frames";
            return false;
        };
        return RunCheckCommand(arguments, host.defaultAssets, host.startEngine, loadLevel, host.stopEngine);
    }
    std::cerr << "ledgekick: unknown tool " << argv[1] << "\n";
    return 2;
}
