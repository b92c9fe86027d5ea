/*
 * Runs the game binary through a shell, collecting its output and exit code, and gives tests small
 * helpers for whole-file reads and writes.
 */
#pragma once
/// Runs the ledgekick program as a user would and reads what it leaves behind.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct ProgramResult {
    int exitCode = -1;
    std::string output;
};

inline ProgramResult RunGameProgram(const std::string& arguments) {
    std::string command = std::string(LK_GAME_BINARY) + " " + arguments + " 2>&1";
    ProgramResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    // Reading to end of file before pclose keeps the program from blocking on a full pipe.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        result.output.append(buffer, n);
    int status = pclose(pipe);
    // A program ended by a signal reports -1, as does a failed popen.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

/// The assets the game ships with.
inline std::filesystem::path ShippedAssets() {
    return LK_DEFAULT_ASSETS_DIR;
}
