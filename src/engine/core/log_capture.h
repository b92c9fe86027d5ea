#pragma once
/// Keeps a copy of every log line so tests can check what a bad input reported.

#include <string>
#include <vector>

namespace LogCapture {
void Clear();
const std::vector<std::string>& Lines();
/// Lines containing `text`.
int Count(const std::string& text);
}  // namespace LogCapture
