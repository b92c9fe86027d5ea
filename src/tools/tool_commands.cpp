#include "tools/tool_commands.h"

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <vector>

#include "tools/sim_command.h"

namespace {

/// This program's own file, so that the simulator's workers run the same build.
std::filesystem::path OwnProgram(const char* argv0) {
    std::error_code ec;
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
    std::vector<std::string> arguments(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "sim") == 0)
        return RunSimCommand(arguments, OwnProgram(argv[0]));
    (void)host;
    std::cerr << "ledgekick: unknown tool " << argv[1] << "\n";
    return 2;
}
