#pragma once
/// A timed script of joystick and tap events, played at their game times. The same script with the
/// same seed replays a run exactly.
///
///     [{"t": 0.5, "tap": "StartButton"}, {"t": 1.5, "stick": [0, 1]}, {"t": 3, "release": true}]

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"

struct InputState;
class JsonReader;

class InputScript {
public:
    /// Reads the script; false with `error` naming the file, the entry and what was expected.
    bool Load(const std::filesystem::path& file, std::string& error);
    /// Adds events at the end, as a player producing them live would (times never go back).
    void AddStick(double time, const Vector2& value);
    void AddRelease(double time);
    void AddTap(double time, const std::string& objectName);
    /// Writes every event as a script that Load reads back to the same events.
    bool Save(const std::filesystem::path& file, std::string& error) const;
    /// Applies every event due by `gameTime` to the frame's input.
    void Apply(double gameTime, InputState& input);
    bool Finished() const { return _next >= _events.size() && !_releasePending; }

private:
    struct Event {
        double time = 0;
        enum class Kind { Stick, Release, TapAt, TapOn } kind = Kind::Stick;
        Vector2 value{0, 0};
        std::string target;
    };
    static void ReadEvent(JsonReader& r, const nlohmann::json& e, std::vector<Event>& events);

    std::vector<Event> _events;
    size_t _next = 0;
    bool _releasePending = false;
};
