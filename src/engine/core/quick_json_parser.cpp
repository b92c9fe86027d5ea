#include "engine/core/quick_json_parser.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
using nlohmann::json;

// The bytes a string holds as they are: ASCII past the control characters, but for '"' and '\\'.
constexpr std::array<bool, 256> PLAIN_BYTES = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}();

class Reader {
public:
    Reader(std::string_view text, int maxDepth)
        : _at(text.data()), _end(text.data() + text.size()), _depth(maxDepth) {}

    bool Document(json& out) {
        SkipSpace();
        if (!Value(out))
            return false;
        SkipSpace();
        return _at == _end;
    }

private:
    const char* _at;
    const char* _end;
    int _depth;  // containers that may still open
    // The items of the arrays being read, one list per open array (a deque, so that opening a
    // deeper one leaves the lists of the outer ones in place): an array is made at its full size
    // once its last item is read, instead of growing item by item.
    std::deque<std::vector<json>> _items;
    size_t _openArrays = 0;

    static bool Space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    void SkipSpace() {
        if (_at == _end || !Space(*_at))
            return;
#if defined(__SSE2__)
        // The files are indented: a line break comes with a run of spaces, 16 bytes looked at at once.
        while (_end - _at >= 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_at));
            __m128i space = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
            auto other = static_cast<unsigned>(~_mm_movemask_epi8(space)) & 0xffffu;
            if (other) {
                _at += __builtin_ctz(other);
                return;
            }
            _at += 16;
        }
#endif
        while (_at < _end && Space(*_at))
            ++_at;
    }

    // Moves past the bytes a string holds as they are.
    void SkipPlain() {
#if defined(__SSE2__)
        // 16 bytes at once: a quote, a backslash, or a byte below 0x20 or past ASCII (both below
        // 0x20 as signed bytes) ends the run.
        while (_end - _at >= 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_at));
            __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
            auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
            if (stops) {
                _at += __builtin_ctz(stops);
                return;
            }
            _at += 16;
        }
#endif
        while (_at < _end && PLAIN_BYTES[static_cast<unsigned char>(*_at)])
            ++_at;
    }

    bool Literal(std::string_view word) {
        if (static_cast<size_t>(_end - _at) < word.size() || std::string_view(_at, word.size()) != word)
            return false;
        _at += word.size();
        return true;
    }

    bool Value(json& out) {
        if (_at == _end)
            return false;
        switch (*_at) {
            case '{':
                return Object(out);
            case '[':
                return Array(out);
            case '"': {
                out = json::string_t();
                return String(out.get_ref<json::string_t&>());
            }
            case 't':
                out = true;
                return Literal("true");
            case 'f':
                out = false;
                return Literal("false");
            case 'n':
                out = nullptr;
                return Literal("null");
            default:
                return Number(out);
        }
    }

    // Steps into a container at its opening bracket; false when it nests too deep.
    bool Open() {
        if (--_depth < 0)
            return false;
        ++_at;
        SkipSpace();
        return true;
    }

    // At the container's end (`closed` set) or past a comma before the next item; false at anything
    // else.
    bool Next(char closer, bool& closed) {
        SkipSpace();
        if (_at == _end)
            return false;
        closed = *_at == closer;
        if (!closed && *_at != ',')
            return false;
        ++_at;
        if (closed)
            ++_depth;
        else
            SkipSpace();
        return true;
    }

    bool Object(json& out) {
        if (!Open())
            return false;
        out = json::object();
        json::object_t& object = out.get_ref<json::object_t&>();
        bool closed = _at < _end && *_at == '}';
        if (closed)
            return Next('}', closed);
        std::string key;
        while (!closed) {
            if (_at == _end || *_at != '"')
                return false;
            key.clear();
            if (!String(key))
                return false;
            SkipSpace();
            if (_at == _end || *_at != ':')
                return false;
            ++_at;
            SkipSpace();
            // A repeated key is written over, as nlohmann's reader does.
            if (!Value(object.try_emplace(std::move(key)).first->second) || !Next('}', closed))
                return false;
        }
        return true;
    }

    bool Array(json& out) {
        if (!Open())
            return false;
        bool closed = _at < _end && *_at == ']';
        if (closed) {
            out = json::array();
            return Next(']', closed);
        }
        if (_openArrays == _items.size())
            _items.emplace_back();
        std::vector<json>& items = _items[_openArrays++];
        items.clear();
        bool ok = true;
        while (ok && !closed) {
            items.emplace_back();
            ok = Value(items.back()) && Next(']', closed);
        }
        --_openArrays;
        if (!ok)
            return false;
        out = json::array_t(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        items.clear();
        return true;
    }

    // ASCII text with the one-letter escapes; a \u escape, a control character or any byte past
    // ASCII (whose UTF-8 nlohmann checks) is declined.
    bool String(std::string& out) {
        ++_at;
        while (_at < _end) {
            const char* run = _at;
            SkipPlain();
            out.append(run, _at);
            if (_at == _end)
                return false;
            if (*_at == '"') {
                ++_at;
                return true;
            }
            if (*_at != '\\' || _end - _at < 2)
                return false;
            char escaped = 0;
            switch (_at[1]) {
                case '"':
                    escaped = '"';
                    break;
                case '\\':
                    escaped = '\\';
                    break;
                case '/':
                    escaped = '/';
                    break;
                case 'b':
                    escaped = '\b';
                    break;
                case 'f':
                    escaped = '\f';
                    break;
                case 'n':
                    escaped = '\n';
                    break;
                case 'r':
                    escaped = '\r';
                    break;
                case 't':
                    escaped = '\t';
                    break;
                default:
                    return false;
            }
            out.push_back(escaped);
            _at += 2;
        }
        return false;
    }

    static bool Digit(char c) {
        return c >= '0' && c <= '9';
    }

    // Digits with one point, 15 digits at most: their value is a whole number below 2^53 over a
    // power of ten up to 10^15, both exact in a double, and the one correctly rounded division
    // gives the very double strtod gives. Anything longer is declined.
    static bool Decimal(const char* digits, const char* end, bool negative, json& out) {
        static constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        constexpr int MOST_DIGITS = 15;
        uint64_t whole = 0;
        int count = 0;
        int fraction = 0;
        bool inFraction = false;
        for (const char* q = digits; q < end; ++q) {
            if (*q == '.') {
                inFraction = true;
                continue;
            }
            if (++count > MOST_DIGITS)
                return false;
            whole = whole * 10 + static_cast<uint64_t>(*q - '0');
            fraction += inFraction;
        }
        double value = static_cast<double>(whole) / POWERS_OF_TEN[fraction];
        out = negative ? -value : value;
        return true;
    }

    // JSON's number grammar; the value is worked out the way nlohmann's lexer does it (strtoll,
    // strtoull or strtod on the token), and a whole number out of range or a number no double
    // holds is declined.
    bool Number(json& out) {
        const char* start = _at;
        const char* p = _at;
        bool negative = p < _end && *p == '-';
        if (negative)
            ++p;
        if (p == _end || !Digit(*p))
            return false;
        if (*p == '0')
            ++p;
        else
            while (p < _end && Digit(*p))
                ++p;
        bool whole = true;
        if (p < _end && *p == '.') {
            whole = false;
            ++p;
            if (p == _end || !Digit(*p))
                return false;
            while (p < _end && Digit(*p))
                ++p;
        }
        bool exponent = p < _end && (*p == 'e' || *p == 'E');
        if (exponent) {
            whole = false;
            ++p;
            if (p < _end && (*p == '+' || *p == '-'))
                ++p;
            if (p == _end || !Digit(*p))
                return false;
            while (p < _end && Digit(*p))
                ++p;
        }
        // strtod and friends need the token to end: a number the text ends in is declined (no
        // data file ends in one).
        if (p == _end)
            return false;
        // from_chars gives the very value of strtoull, strtoll or strtod (all round correctly)
        // without their locale look-ups; whatever it refuses goes the long way below.
        if (whole && !negative) {
            json::number_unsigned_t value = 0;
            if (auto [end, ec] = std::from_chars(start, p, value); ec == std::errc() && end == p) {
                out = value;
                _at = p;
                return true;
            }
        } else if (whole) {
            json::number_integer_t value = 0;
            if (auto [end, ec] = std::from_chars(start, p, value); ec == std::errc() && end == p) {
                out = value;
                _at = p;
                return true;
            }
        } else {
            if (!exponent && Decimal(start + negative, p, negative, out)) {
                _at = p;
                return true;
            }
            double value = 0;
            if (auto [end, ec] = std::from_chars(start, p, value);
                ec == std::errc() && end == p && (std::isnormal(value) || value == 0)) {
                out = value;
                _at = p;
                return true;
            }
        }
        char* stop = nullptr;
        errno = 0;
        if (whole && negative) {
            long long value = std::strtoll(start, &stop, 10);
            if (errno != 0 || stop != p)
                return false;
            out = static_cast<json::number_integer_t>(value);
        } else if (whole) {
            unsigned long long value = std::strtoull(start, &stop, 10);
            if (errno != 0 || stop != p)
                return false;
            out = static_cast<json::number_unsigned_t>(value);
        } else {
            double value = std::strtod(start, &stop);
            if (stop != p || !std::isfinite(value))
                return false;
            out = value;
        }
        _at = p;
        return true;
    }
};

}  // namespace

bool QuickJsonParser::Parse(std::string_view text, json& out, int maxDepth) {
    Reader reader(text, maxDepth);
    return reader.Document(out);
}
