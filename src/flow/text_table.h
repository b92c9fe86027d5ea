#pragma once
/// The text convention of the game's two tables: rows end at a carriage return, a line feed or the
/// pair, fields split at every single space (empty pieces stay), line feeds and carriage returns then
/// removed from each field.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TextTable {
std::vector<std::string> SplitRows(std::string_view text);
std::vector<std::string> SplitFields(std::string_view row);
/// A decimal 32-bit integer with an optional sign, and nothing else; empty otherwise.
std::optional<int> ParseInt(std::string_view field);
/// Checks that every listed column of a row holds an integer; otherwise logs one line naming the
/// table, the row (counting from 1) and the field (counting from 0) and returns false.
bool RowHasIntegers(const std::string& table, size_t rowIndex, const std::vector<std::string>& fields,
                    const std::vector<size_t>& columns);
}  // namespace TextTable
