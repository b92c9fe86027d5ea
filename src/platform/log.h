#pragma once
/// The engine log. The game writes its few log lines here; bad input is reported here too.

#include <string_view>

namespace Log {
void Info(std::string_view message);
void Warn(std::string_view message);
void Error(std::string_view message);
}  // namespace Log
