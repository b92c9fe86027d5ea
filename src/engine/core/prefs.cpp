/*
 * Integer settings live in a sorted map in memory and are mirrored to one JSON file. Open fills
 * the map from the file, Prefs reads and changes it, and each real change goes through Changed to
 * Save unless a WriteHold is open. A second map remembers what the file holds, so Save can skip a
 * write that would change nothing. A file that cannot be used is renamed out of the way and the
 * settings start empty. All state is global and unlocked.
 */
#include "platform/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/clock.h"
#include "engine/core/prefs_store.h"
#include "platform/log.h"

namespace {

// The transparent comparator lets find take a string_view without building a string.
std::map<std::string, int, std::less<>> g_values;
std::map<std::string, int, std::less<>> g_stored;  // what the file holds
// Empty means memory only: Save then returns at once.
std::filesystem::path g_file;
int g_holds = 0;

// write may take fewer bytes than asked, so the loop goes on from where it stopped.
bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Write a temp file, fsync it, rename it over the old one, fsync the folder: at every moment the
// settings file is either the old or the new complete file.
void Save() {
    if (g_file.empty() || g_values == g_stored)
        return;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : g_values)
        json[key] = value;
    std::string text = json.dump(2) + "\n";
    std::filesystem::path temp = g_file;
    // The temp file sits in the same folder because rename replaces a file atomically only within
    // one file system.
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("settings: cannot write " + temp.string());
        return;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), g_file.c_str()) != 0) {
        Log::Error("settings: cannot replace " + g_file.string());
        return;
    }
    int dir = ::open(g_file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Reached only after the rename, so after a failed write the maps still differ and the next
    // Save tries again.
    g_stored = g_values;
}

void Changed() {
    if (g_holds == 0)
        Save();
}

// Far more than the few settings the game keeps; anything larger is not a settings file.
constexpr off_t MAX_FILE_BYTES = 64 * 1024;

enum class ReadResult { Missing, Read, NotAFile, TooLarge, Unreadable };

// Opened without blocking (a FIFO would wait for a writer forever) and read only when it is a
// regular file no larger than the cap (a link to /dev/zero would never end).
ReadResult ReadSettingsFile(const std::filesystem::path& file, std::string& text) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Only a file that does not exist counts as a normal first start; other failures to open, such
    // as denied permission, are reported as unreadable.
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat info {};
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &info) != 0) {
        result = ReadResult::Unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        result = ReadResult::NotAFile;
    } else if (info.st_size > MAX_FILE_BYTES) {
        result = ReadResult::TooLarge;
    } else {
        char buffer[4096];
        for (;;) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = ReadResult::Unreadable;
                break;
            }
            if (got == 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
            // The size from fstat is only a snapshot, so the cap is checked again on the bytes
            // really read.
            if (text.size() > static_cast<size_t>(MAX_FILE_BYTES)) {  // grew while being read
                result = ReadResult::TooLarge;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

std::optional<int> StoredInt(const nlohmann::json& value) {
    // Unsigned goes first because is_number_integer is also true for unsigned values, and a huge
    // one read as int64_t would wrap. So 3000000000 is refused here, -5 is taken by the second
    // branch, and 1.0 is a float and refused.
    if (value.is_number_unsigned()) {
        auto n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(n);
    }
    if (value.is_number_integer()) {
        auto n = value.get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(n);
    }
    return std::nullopt;
}

// Only the file moves; g_file keeps its path, so the next Save creates a fresh file there. The
// suffix is the wall clock in whole seconds.
void SetAside(const std::string& why) {
    std::filesystem::path aside = g_file;
    aside += ".corrupt-" + std::to_string(Clock::WallNow().microsecondsSinceEpoch / 1000000);
    std::error_code ignored;
    std::filesystem::rename(g_file, aside, ignored);
    Log::Error("settings: " + g_file.string() + ": " + why + "; kept it as " + aside.filename().string() +
               " and started from defaults");
}

}  // namespace

namespace PrefsStore {
void Open(const std::filesystem::path& dataDir) {
    // Everything from an earlier Open is dropped without saving; Close is what writes pending
    // values.
    g_values.clear();
    g_stored.clear();
    g_file.clear();
    g_holds = 0;
    if (dataDir.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    g_file = dataDir / "prefs.json";
    // A temp file left by a crash before its rename is never read: the settings file is intact.
    std::string text;
    switch (ReadSettingsFile(g_file, text)) {
        case ReadResult::Missing:
            return;
        case ReadResult::NotAFile:
            SetAside("expected a regular file");
            return;
        case ReadResult::TooLarge:
            SetAside("expected at most " + std::to_string(MAX_FILE_BYTES / 1024) + " KiB of settings");
            return;
        case ReadResult::Unreadable:
            SetAside("expected a readable file");
            return;
        case ReadResult::Read:
            break;
    }
    // With exceptions turned off, bad JSON, an empty file included, comes back as a discarded
    // value.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        SetAside("expected a JSON object of integer settings");
        return;
    }
    for (const auto& [key, value] : json.items()) {
        std::optional<int> stored = StoredInt(value);
        if (!stored) {
            // One bad value rejects the whole file: settings already read from it are dropped too,
            // so no half-loaded set remains.
            g_values.clear();
            SetAside("expected a whole number from -2147483648 to 2147483647 for \"" + key + "\"");
            return;
        }
        g_values[key] = *stored;
    }
    // Equal maps mean that a Save right after loading writes nothing.
    g_stored = g_values;
}

void Close() {
    // Saves even while a hold is open, and must run before the path and values are cleared.
    Save();
    g_values.clear();
    g_stored.clear();
    g_file.clear();
    g_holds = 0;
}

WriteHold::WriteHold() {
    ++g_holds;
}

WriteHold::~WriteHold() {
    // Holds nest, and only the last one to end saves. The test for zero covers a hold that
    // outlives Open or Close, which reset the count; without it the count would go negative and
    // later changes would not be saved.
    if (g_holds > 0 && --g_holds == 0)
        Save();
}
}  // namespace PrefsStore

namespace Prefs {
bool HasKey(std::string_view key) {
    return g_values.find(key) != g_values.end();
}

int GetInt(std::string_view key, int fallback) {
    auto it = g_values.find(key);
    return it == g_values.end() ? fallback : it->second;
}

void SetInt(std::string_view key, int value) {
    auto it = g_values.find(key);
    // Setting the value a key already has returns early, so it costs no file write.
    if (it != g_values.end() && it->second == value)
        return;
    g_values[std::string(key)] = value;
    Changed();
}

void DeleteKey(std::string_view key) {
    auto it = g_values.find(key);
    if (it == g_values.end())
        return;
    g_values.erase(it);
    Changed();
}
}  // namespace Prefs
