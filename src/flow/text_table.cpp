/*
 * Cuts table text into rows and fields and checks that chosen fields are whole numbers. SplitRows
 * and SplitFields return their own copies of the text, and RowHasIntegers runs the listed fields
 * through ParseInt, so a caller that gets true can parse those columns again without an empty
 * result. No state is kept between calls.
 */
#include "flow/text_table.h"

#include <charconv>

#include "platform/log.h"

namespace TextTable {

namespace {
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        pieces.emplace_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return pieces;
}
}  // namespace

std::vector<std::string> SplitRows(std::string_view text) {
    // A carriage return, a line feed or the pair ends a row: the shipped tables keep carriage
    // returns, and a table saved by an editor with line feeds must not become a single row.
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        rows.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // What follows the last row end is a row too, even when empty: "a\r\nb\r\n" gives "a", "b" and
    // "", and an empty text gives one empty row.
    rows.emplace_back(text.substr(start));
    return rows;
}

std::vector<std::string> SplitFields(std::string_view row) {
    std::vector<std::string> fields = Split(row, ' ');
    for (std::string& field : fields) {
        // Erasing after the split keeps the column numbers: a field holding only a line end
        // becomes empty but keeps its place.
        std::erase(field, '\n');
        std::erase(field, '\r');
    }
    return fields;
}

std::optional<int> ParseInt(std::string_view field) {
    if (field.empty())
        return std::nullopt;
    std::string_view digits = field;
    if (digits.front() == '+') {
        digits.remove_prefix(1);  // from_chars takes a minus sign but not a plus sign
        // Without this check "+-5" would be read as -5.
        if (!digits.empty() && digits.front() == '-')
            return std::nullopt;
    }
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops at the first character that is not a digit, so "12a" leaves `end` short of the
    // field's end and is refused. A value outside the range of int sets `error`.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

bool RowHasIntegers(const std::string& table, size_t rowIndex, const std::vector<std::string>& fields,
                    const std::vector<size_t>& columns) {
    // Stops at the first bad column, so a row logs at most one warning; a column beyond the row's
    // last field counts as bad.
    for (size_t column : columns) {
        if (column < fields.size() && ParseInt(fields[column]))
            continue;
        std::string got = column < fields.size() ? "\"" + fields[column] + "\"" : "nothing";
        Log::Warn(table + ": row " + std::to_string(rowIndex + 1) + ", field " + std::to_string(column) +
                  ": expected a whole number, got " + got + "; row skipped");
        return false;
    }
    return true;
}

}  // namespace TextTable
