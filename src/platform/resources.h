#pragma once
/// Text resources by name, read byte for byte from `assets/tables/<name>.txt`. A name is letters,
/// digits, '_' and '-' only; anything else is refused as not found.

#include <optional>
#include <string>
#include <string_view>

namespace Resources {
std::optional<std::string> LoadText(std::string_view name);
bool IsValidName(std::string_view name);
}  // namespace Resources
