#pragma once
/// Writes every live scene object (name, path, tag, layer, active flags, world position and its
/// components with their configured fields) as JSON, for debugging and for end-to-end checks.

#include <filesystem>
#include <string>

namespace SceneDump {
std::string ToJson();
bool WriteFile(const std::filesystem::path& file, std::string& error);
}  // namespace SceneDump
