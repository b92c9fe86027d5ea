#pragma once
/// The settings file behind Prefs: loaded at engine start, written through atomically.

#include <filesystem>

namespace PrefsStore {
/// Reads `<dataDir>/prefs.json`; a corrupt file is moved aside with a log line and defaults are used.
/// An empty folder keeps the values in memory only (tests).
void Open(const std::filesystem::path& dataDir);
void Close();
}  // namespace PrefsStore
