#include "engine/core/json_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/core/quick_json_parser.h"

using nlohmann::json;

namespace {

// The most faults one message lists; the rest are counted.
constexpr size_t REPORTED_ERRORS = 8;
// A longer JSON path is shown by this many segments at each end.
constexpr size_t PATH_ENDS = 10;

// Follows the parser through the document, so that a fault found while parsing has a JSON path.
class PathTracker {
public:
    struct TooDeep {};

    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                BeginItem();
                if (_frames.size() >= static_cast<size_t>(JsonReader::MAX_DEPTH))
                    throw TooDeep{};
                _frames.push_back({event == json::parse_event_t::array_start, 0, {}});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                _frames.pop_back();
                break;
            case json::parse_event_t::key:
                _frames.back().key = parsed.get<std::string>();
                break;
            case json::parse_event_t::value:
                BeginItem();
                break;
        }
        return true;
    }

    /// The path of the item being parsed: the last one begun, or with `next` the one after it.
    void PathInto(JsonReader& reader, bool next) {
        if (next)
            BeginItem();
        for (const Frame& frame : _frames) {
            if (frame.array) {
                reader.Push(frame.items - 1);
            } else {
                reader.Push(frame.key);
            }
        }
    }

private:
    struct Frame {
        bool array;
        size_t items;
        std::string key;
    };
    void BeginItem() {
        if (!_frames.empty() && _frames.back().array)
            ++_frames.back().items;
    }
    std::vector<Frame> _frames;
};

// Whether no object or array nests deeper than `limit` containers (the tracker's rule).
bool NestsWithin(const json& root, size_t limit) {
    std::vector<std::pair<const json*, size_t>> open{{&root, 1}};
    while (!open.empty()) {
        auto [value, depth] = open.back();
        open.pop_back();
        if (!value->is_structured())
            continue;
        if (depth > limit)
            return false;
        for (const json& item : *value) {
            if (item.is_structured())
                open.emplace_back(&item, depth + 1);
        }
    }
    return true;
}

// nlohmann's messages open with "[json.exception.parse_error.101] "; the rest reads well alone.
std::string Plain(const json::exception& e) {
    std::string text = e.what();
    size_t close = text.find("] ");
    return close == std::string::npos ? text : text.substr(close + 2);
}

}  // namespace

bool JsonReader::Parse(const std::filesystem::path& path, json& out) {
    // Read straight into one string sized from the file (a stream and a string stream would copy
    // it twice through buffers of their own); a read that fails part way parses what came.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        _errors.push_back(_file + ": cannot be read");
        return false;
    }
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        text.reserve(static_cast<size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return ParseText(text, out);
}

bool JsonReader::ParseText(const std::string& text, json& out) {
    // The quick reader of plain data files first, then nlohmann's plain parser for what it
    // declines: both are several times quicker than one that reports every item to a tracker.
    // Only a file nlohmann refuses, or one nested too deep, is parsed again with the tracker,
    // which names the JSON path of the fault.
    if (QuickJsonParser::Parse(text, out, MAX_DEPTH))
        return true;
    out = json::parse(text, nullptr, false);
    if (!out.is_discarded() && NestsWithin(out, static_cast<size_t>(MAX_DEPTH)))
        return true;
    PathTracker tracker;
    size_t depth = _depth;
    auto failInside = [&](bool next, std::string_view what) {
        tracker.PathInto(*this, next);
        Fail(what);
        _depth = depth;
    };
    try {
        out = json::parse(text, std::ref(tracker));
        return true;
    } catch (const PathTracker::TooDeep&) {
        failInside(false,
                   "expected at most " + std::to_string(MAX_DEPTH) + " levels of nested objects and arrays");
    } catch (const json::out_of_range& e) {
        // The only range fault of the parser: a number too large for a double ("1e400").
        failInside(true, "expected a number within the range of a double (" + Plain(e) + ")");
    } catch (const json::exception& e) {
        _errors.push_back(_file + ": not valid JSON: " + Plain(e));
    }
    out = json();
    return false;
}

void JsonReader::Push(size_t index) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    NextSegment().assign(digits, end);
}

void JsonReader::Discard(json& document) {
    // Parsed documents nest at most MAX_DEPTH deep, so this recursion is bounded.
    if (document.is_array()) {
        json::array_t& items = document.get_ref<json::array_t&>();
        for (json& item : items) {
            if (item.is_structured())
                Discard(item);
        }
        items.clear();
    } else if (document.is_object()) {
        json::object_t& members = document.get_ref<json::object_t&>();
        for (auto& member : members) {
            if (member.second.is_structured())
                Discard(member.second);
        }
        members.clear();
    }
}

std::string JsonReader::Where() const {
    std::string where;
    for (size_t i = 0; i < _depth; ++i) {
        // A path through a deep tree keeps its two ends readable.
        if (_depth > 2 * PATH_ENDS && i == PATH_ENDS) {
            where += "/...(" + std::to_string(_depth - 2 * PATH_ENDS) + " more)...";
            i = _depth - PATH_ENDS - 1;
            continue;
        }
        where += '/';
        where += _path[i];
    }
    return where.empty() ? "/" : where;
}

void JsonReader::Fail(std::string_view what) {
    _errors.push_back(Location() + ": " + std::string(what));
}

void JsonReader::FailAt(std::string_view key, std::string_view what) {
    Push(key);
    Fail(what);
    Pop();
}

void JsonReader::FailAtLocation(const std::string& location, std::string_view what) {
    _errors.push_back(location + ": " + std::string(what));
}

const std::string& JsonReader::FirstError() const {
    static const std::string NONE;
    return _errors.empty() ? NONE : _errors.front();
}

std::string JsonReader::Report() const {
    std::string joined;
    for (size_t i = 0; i < _errors.size() && i < REPORTED_ERRORS; ++i)
        joined += (i ? "\n" : "") + _errors[i];
    if (_errors.size() > REPORTED_ERRORS)
        joined += "\n(" + std::to_string(_errors.size() - REPORTED_ERRORS) + " more)";
    return joined;
}

bool JsonReader::Read(const json& j, bool& out) {
    if (!j.is_boolean()) {
        Fail("expected true or false");
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool JsonReader::Read(const json& j, int& out) {
    // Unsigned numbers are checked as unsigned: 18446744073709551615 must not read as -1.
    bool fits = j.is_number_unsigned()  ? j.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                : j.is_number_integer() ? j.get<int64_t>() >= INT_MIN && j.get<int64_t>() <= INT_MAX
                                        : false;
    if (!fits) {
        Fail(j.is_number_integer() ? "expected a whole number from " + std::to_string(INT_MIN) + " to " +
                                         std::to_string(INT_MAX)
                                   : "expected a whole number");
        return false;
    }
    out = j.get<int>();
    return true;
}

bool JsonReader::Read(const json& j, float& out) {
    if (!j.is_number()) {
        Fail("expected a number");
        return false;
    }
    float value = j.get<float>();
    if (!std::isfinite(value)) {
        Fail("expected a number within the range of a float (about ±3.4e38)");
        return false;
    }
    out = value;
    return true;
}

bool JsonReader::Read(const json& j, double& out) {
    // The parser refuses numbers that overflow a double, so every number here is finite.
    if (!j.is_number()) {
        Fail("expected a number");
        return false;
    }
    out = j.get<double>();
    return true;
}

bool JsonReader::Read(const json& j, std::string& out) {
    if (!j.is_string()) {
        Fail("expected a string");
        return false;
    }
    out = j.get<std::string>();
    return true;
}

bool JsonReader::ReadFloats(const json& j, float* out, size_t count, std::string_view expected) {
    if (!j.is_array() || j.size() != count) {
        Fail(expected);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const json& item = j[i];
        // The item's place in the path is needed only for the message of a bad one.
        if (item.is_number()) {
            if (float value = item.get<float>(); std::isfinite(value)) {
                out[i] = value;
                continue;
            }
        }
        Push(i);
        bool ok = item.is_number() ? Read(item, out[i]) : (Fail(expected), false);
        Pop();
        if (!ok)
            return false;
    }
    return true;
}

bool JsonReader::ReadColor(const json& j, Color& out) {
    const char* expected = "expected a colour \"#rrggbb\", \"#rrggbbaa\", [r, g, b] or [r, g, b, a]";
    if (j.is_string()) {
        const std::string& text = j.get_ref<const std::string&>();
        if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
            text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
            Fail(expected);
            return false;
        }
        auto channel = [&](size_t i) {
            return static_cast<float>(std::stoi(text.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        out = Color(channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f);
        return true;
    }
    float rgba[4] = {1, 1, 1, 1};
    size_t count = j.is_array() && j.size() == 3 ? 3 : 4;
    if (!ReadFloats(j, rgba, count, expected))
        return false;
    out = Color(rgba[0], rgba[1], rgba[2], rgba[3]);
    return true;
}

bool JsonReader::ExpectObject(const json& j, std::initializer_list<std::string_view> allowed) {
    return ExpectObject(j, std::vector<std::string_view>(allowed));
}

bool JsonReader::ExpectObject(const json& j, const std::vector<std::string_view>& allowed) {
    if (!j.is_object()) {
        Fail("expected an object");
        return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (std::string_view name : allowed)
            known = known || it.key() == name;
        if (!known) {
            FailUnknown(it.key(), allowed);
            ok = false;
        }
    }
    return ok;
}

void JsonReader::FailUnknown(std::string_view key, const std::vector<std::string_view>& allowed) {
    std::string names;
    for (std::string_view name : allowed)
        names += (names.empty() ? "" : ", ") + std::string(name);
    FailAt(key, "unknown field \"" + std::string(key) + "\"" +
                    (names.empty() ? std::string("; this object has no fields")
                                   : "; expected one of the fields " + names));
}

bool JsonReader::ExpectArray(const json& j, std::string_view expected) {
    if (!j.is_array()) {
        Fail(expected);
        return false;
    }
    return true;
}
