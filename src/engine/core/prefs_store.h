#pragma once
/// The settings file behind Prefs: loaded at engine start, written through atomically.

#include <filesystem>

namespace PrefsStore {
/// Reads `<dataDir>/prefs.json`; a corrupt file is moved aside with a log line and defaults are used.
/// An empty folder keeps the values in memory only (tests).
void Open(const std::filesystem::path& dataDir);
/// Writes what a hold kept back, then forgets every value.
void Close();

/// While a hold is open, changes stay in memory; when the last hold ends they reach the file in
/// one atomic write (none when the values end as the file has them). A scene load holds writes:
/// its components set several settings while they wake, and each write costs two fsyncs.
class WriteHold {
public:
    WriteHold();
    ~WriteHold();
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;
};
}  // namespace PrefsStore
