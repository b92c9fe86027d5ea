#pragma once
/// Reads the plain JSON the game's data files are made of (ASCII strings without \u escapes,
/// numbers, literals) straight into an nlohmann::json, several times quicker than nlohmann's own
/// lexer. Anything else, valid or not, it declines, and the caller parses the text with nlohmann,
/// which then gives the same document or names the fault.

#include <nlohmann/json.hpp>

#include <string_view>

class QuickJsonParser {
public:
    /// True with `out` holding exactly the document nlohmann would read from `text` (the same value
    /// types: signed integers for negative whole numbers, unsigned for the rest, doubles for numbers
    /// with a fraction or an exponent; a repeated key keeps its last value); false when it leaves
    /// the text to nlohmann (then `out` is unspecified). Containers nested deeper than `maxDepth`
    /// are declined.
    static bool Parse(std::string_view text, nlohmann::json& out, int maxDepth);
};
