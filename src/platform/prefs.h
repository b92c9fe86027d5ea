#pragma once
/// The persistent settings store: integer values by key, kept in `<data dir>/prefs.json`. Every
/// write goes to disk at once (temp file, fsync, rename), so a crash never loses or corrupts it.

#include <string_view>

namespace Prefs {
bool HasKey(std::string_view key);
/// The stored value, or `fallback` when the key is absent.
int GetInt(std::string_view key, int fallback = 0);
void SetInt(std::string_view key, int value);
void DeleteKey(std::string_view key);
}  // namespace Prefs
