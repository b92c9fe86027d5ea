// The quick reader of data files against nlohmann's parser: wherever it accepts a text it must give
// the very document nlohmann gives (value types included), and it must decline what it cannot read
// that way, so the file goes on to nlohmann, which reads it or names the fault.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/json_reader.h"
#include "engine/core/quick_json_parser.h"
#include "engine_fixture.h"

namespace {
using nlohmann::json;

// Equal values of equal types all the way down (json's == takes 1 and 1.0 and 1u as equal).
bool Same(const json& a, const json& b) {
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !Same(*i, *j))
                return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i]))
                return false;
        return true;
    }
    if (a.is_number_float())
        return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    return a == b;
}

std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']') + " ";
}

TEST(QuickJsonParser, GivesNlohmannsDocumentOrDeclines) {
    struct Case {
        std::string text;
        bool read;  // whether the quick reader takes it
    };
    const Case cases[] = {
        {R"({"a": 1, "b": -2, "c": 0, "d": -0, "e": 1.5, "f": -0.0, "g": 1e3, "h": 2E-2, "i": 0.1})", true},
        {R"({"big": 18446744073709551615, "low": -9223372036854775808, "tiny": 4.9e-324})", true},
        {R"({"s": "a\"b\\c\/d\b\f\n\r\t", "t": true, "u": false, "v": null, "w": [], "x": {}})", true},
        {R"([0.30000000000000004, 2.2250738585072011e-308, 1.7976931348623157e308, 9007199254740993.0,
             1e-400, -1e-400, 123456.789e-3, 0.0, -0.0, 0e7, 5e-324, 2.4703282292062328e-324, 1e-310,
             -2.5e-3, 3.14159265358979323846264338327950288])",
         true},
        {R"([9007199254740993, -9007199254740993, 1234567890123456789, -1, 0, 07.5e1])", false},
        {R"([9007199254740993, -9007199254740993, 1234567890123456789, -1, 0, [[1, [2, 3]], 4]])", true},
        {R"({"k": 1, "k": [2, {"k": 3}]})", true},  // the last of a repeated key
        {" \t\r\n[1, [2, [3]], \"x\"] \n", true},
        {Nested(256), true},
        {Nested(257), false},                       // nlohmann's path names the depth fault
        {R"({"n": 18446744073709551616})", false},  // too large for a whole number: nlohmann's double
        {R"({"n": -9223372036854775809})", false},
        {R"({"n": 1e400})", false},
        {R"({"s": "\u00e9"})", false},
        {"{\"s\": \"\xc3\xa9\"}", false},
        {"{\"s\": \"\xff\"}", false},
        {"\xef\xbb\xbf{}", false},
        {R"({"n": 01})", false},
        {R"({"n": 1.})", false},
        {R"({"n": .5})", false},
        {R"({"n": +1})", false},
        {R"({"n": 1e})", false},
        {R"({"n": 0x10})", false},
        {R"({"a": 1,})", false},
        {R"([1 2])", false},
        {R"({"a" 1})", false},
        {R"({"a": tru})", false},
        {"{\"s\": \"a\tb\"}", false},
        {R"({"a": 1} x)", false},
        {R"({"a": 1} // note)", false},
        {"", false},
        {"   ", false},
        {"7", false},
        {R"("text")", true},
        // Long runs of string bytes and of white space, whose ends fall at every place of a 16-byte
        // stretch.
        {R"({"s": "abcdefghijklmnopqrstuvwxyz\"0123456789abcdefghij\\klmnopqrstuvwxyz0123456789\n"})", true},
        {"{\"s\": \"abcdefghijklmnopq\x7frstuvwxyz0123456789\"}", true},
        {"{\"s\": \"abcdefghijklmnopqrst\xc3\xa9uvwxyz0123456789\"}", false},
        {"{\"s\": \"abcdefghijklmnopqr\tstuvwxyz0123456789\"}", false},
        {"{\"s\": \"abcdefghijklmnopqrstuvwxyz0123456789", false},
        {"{\"a\":                               \t\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n 1,\n"
         "                                                    \"b\": [\n                 2]}                "
         " ",
         true},
        {"[1,                                                 ", false},
    };
    // Each of them again with the run's end one to sixteen bytes further on.
    std::vector<Case> shifted;
    for (const Case& c : cases) {
        size_t run = c.text.find("abcdefghij");
        for (size_t extra = 1; run != std::string::npos && extra <= 16; ++extra)
            shifted.push_back({c.text.substr(0, run) + std::string(extra, 'x') + c.text.substr(run), c.read});
        size_t gap = c.text.find("     ");
        for (size_t extra = 1; gap != std::string::npos && extra <= 16; ++extra)
            shifted.push_back({c.text.substr(0, gap) + std::string(extra, ' ') + c.text.substr(gap), c.read});
    }
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), shifted.begin(), shifted.end());
    for (const Case& c : all) {
        json quick;
        bool read = QuickJsonParser::Parse(c.text, quick, 256);
        EXPECT_EQ(read, c.read) << c.text;
        if (read) {
            json plain = json::parse(c.text, nullptr, false);
            EXPECT_TRUE(Same(quick, plain))
                << c.text << "\nquick: " << quick.dump() << "\nnlohmann: " << plain.dump();
        }
    }
}

TEST(QuickJsonParser, DecimalsOfEveryLengthAndPointPlaceAreNlohmannsDoubles) {
    // Up to 18 digits, the point anywhere among them, either sign: the short ones are worked out
    // by one division, the longer ones the long way; each must be the double nlohmann reads.
    std::string text = "[0.000000000000001, -0.000000000000001, 999999999999999.9, 0.999999999999999, 1.0";
    uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        int digits = 1 + static_cast<int>((state >> 33) % 18);
        int point = 1 + static_cast<int>((state >> 40) % static_cast<uint64_t>(digits));
        std::string number = (state >> 63) ? "-" : "";
        uint64_t draw = state;
        for (int d = 0; d < digits; ++d) {
            draw = draw * 6364136223846793005ull + 1442695040888963407ull;
            if (d == point)
                number += '.';
            number += static_cast<char>('0' + (draw >> 33) % 10);
        }
        if (point == digits)
            number += ".5";
        // JSON allows no leading zero before more digits.
        size_t first = number[0] == '-' ? 1 : 0;
        if (number[first] == '0' && number[first + 1] != '.')
            number[first] = '7';
        text += ", " + number;
    }
    text += "]";
    json quick;
    ASSERT_TRUE(QuickJsonParser::Parse(text, quick, 256));
    json plain = json::parse(text, nullptr, false);
    ASSERT_EQ(quick.size(), plain.size());
    for (size_t i = 0; i < quick.size(); ++i)
        ASSERT_TRUE(Same(quick[i], plain[i]))
            << i << ": quick " << quick[i].dump() << ", nlohmann " << plain[i].dump();
}

TEST(JsonReader, ADiscardedDocumentIsEmptiedDownToTheDeepestAllowedNesting) {
    const std::string texts[] = {
        R"({"a": [1, {"b": [2, [3, {"c": "text that does not fit a short string"}]]}], "d": {}})",
        Nested(JsonReader::MAX_DEPTH),
        R"([[], {}, "x", 1.5, null])",
    };
    for (const std::string& text : texts) {
        JsonReader reader("doc");
        json doc;
        ASSERT_TRUE(reader.ParseText(text, doc)) << text;
        json::value_t type = doc.type();
        JsonReader::Discard(doc);
        EXPECT_EQ(doc.type(), type) << text;
        EXPECT_TRUE(doc.empty()) << text << " -> " << doc.dump();
    }
}

TEST(QuickJsonParser, ReadsEveryShippedAndFixtureFileAsNlohmannDoes) {
    int files = 0;
    for (const std::filesystem::path& root :
         {std::filesystem::path(LK_DEFAULT_ASSETS_DIR), FixturesDir() / "fixtures"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            json plain = json::parse(text.str(), nullptr, false);
            json quick;
            if (QuickJsonParser::Parse(text.str(), quick, 256)) {
                ++files;
                EXPECT_FALSE(plain.is_discarded()) << entry.path() << " is taken though nlohmann refuses it";
                EXPECT_TRUE(Same(quick, plain)) << entry.path();
            } else if (root == std::filesystem::path(LK_DEFAULT_ASSETS_DIR)) {
                ADD_FAILURE() << entry.path() << ": a shipped file goes the slow way";
            }
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
