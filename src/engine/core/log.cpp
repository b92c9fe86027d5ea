/*
 * Each logged message is first copied into an in-memory list and then handed to spdlog, and the
 * LogCapture functions read, count and clear that same list. It is a plain global with no locking.
 */
#include "platform/log.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/log_capture.h"

namespace {
std::vector<std::string> g_captured;

// Dropping the oldest 1024 at once keeps the costly shift rare: at 4096 lines, 3072 stay and the
// new one makes 3073.
void Keep(std::string_view message) {
    // Bounded so that a long run that logs a lot never grows without end.
    if (g_captured.size() >= 4096)
        g_captured.erase(g_captured.begin(), g_captured.begin() + 1024);
    g_captured.emplace_back(message);
}
}  // namespace

namespace Log {
void Info(std::string_view message) {
    Keep(message);
    spdlog::info("{}", message);
}
void Warn(std::string_view message) {
    Keep(message);
    spdlog::warn("{}", message);
}
void Error(std::string_view message) {
    Keep(message);
    spdlog::error("{}", message);
}
}  // namespace Log

namespace LogCapture {
void Clear() {
    g_captured.clear();
}
const std::vector<std::string>& Lines() {
    return g_captured;
}
int Count(const std::string& text) {
    return static_cast<int>(std::count_if(g_captured.begin(), g_captured.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}
}  // namespace LogCapture
