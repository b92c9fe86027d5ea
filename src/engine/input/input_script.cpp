/*
 * Plays timed stick, release and tap events into the frame's InputState. Load fills the event list
 * from JSON and sorts it by time, while the Add methods append to that same list and Save writes
 * it out. Apply walks the list with the cursor _next and stops at the first event not yet due, so
 * the list has to stay in time order. A tap spans two calls, with _releasePending carrying it from
 * the press to the release.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/json_reader.h"
#include "engine/core/world.h"
#include "platform/log.h"

namespace {
// The first match in World::Objects() order wins when several active objects share the name.
GameObject* FindActiveByName(const std::string& name) {
    for (GameObject* object : World::Objects()) {
        if (object && !object->IsDestroying() && object->Name() == name && object->ActiveInHierarchy())
            return object;
    }
    return nullptr;
}
}  // namespace

bool InputScript::Load(const std::filesystem::path& file, std::string& error) {
    JsonReader r(file.string());
    nlohmann::json doc;
    if (r.Parse(file, doc))
        r.ExpectArray(doc, "expected a JSON array of events like {\"t\": 1.5, \"stick\": [0, 1]}");
    std::vector<Event> events;
    // Failed() is tested first, so a document that did not parse or is no array is never indexed.
    for (size_t i = 0; !r.Failed() && i < doc.size(); ++i) {
        r.Push(i);
        ReadEvent(r, doc[i], events);
        r.Pop();
    }
    if (r.Failed()) {
        error = r.FirstError();
        return false;
    }
    // Replaced only after every entry parsed, so a failed Load leaves the previous events in
    // place.
    _events = std::move(events);
    // Stable, so events with equal times play in the order the file lists them.
    std::stable_sort(_events.begin(), _events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    _next = 0;
    return true;
}

// A bad value is recorded in the reader and the event may still be appended; Load then drops the
// whole list.
void InputScript::ReadEvent(JsonReader& r, const nlohmann::json& e, std::vector<Event>& events) {
    Event event;
    if (!e.is_object() || !e.contains("t") || !r.Optional(e, "t", event.time) || event.time < 0) {
        if (!r.Failed())
            r.Fail("expected an object with \"t\" (game seconds, 0 or more)");
        return;
    }
    int kinds = e.contains("stick") + e.contains("release") + e.contains("tap");
    // Size 2 means "t" plus one kind, so an unknown third key is refused even when the kind is
    // right.
    if (kinds != 1 || e.size() != 2) {
        r.Fail("expected exactly one of \"stick\": [x, y], \"release\": true, \"tap\": [x, y] or \"Name\"");
        return;
    }
    if (auto stick = e.find("stick"); stick != e.end()) {
        event.kind = Event::Kind::Stick;
        const char* expected = "expected \"stick\": [x, y] with x and y in -1..1";
        r.Push("stick");
        bool ok = r.ReadFloats(*stick, &event.value.x, 2, expected);
        r.Pop();
        // The limit is per axis: [1, 1] passes although its length is about 1.41, and
        // Joystick::Process scales it back to 1.
        if (ok && (std::abs(event.value.x) > 1 || std::abs(event.value.y) > 1))
            r.Fail(expected);
    } else if (auto release = e.find("release"); release != e.end()) {
        event.kind = Event::Kind::Release;
        if (*release != true)
            r.Fail("expected \"release\": true");
    } else if (e["tap"].is_string()) {
        event.kind = Event::Kind::TapOn;
        event.target = e["tap"].get<std::string>();
    } else {
        event.kind = Event::Kind::TapAt;
        r.Push("tap");
        r.ReadFloats(e["tap"], &event.value.x, 2,
                     "expected \"tap\": [x, y] in screen pixels or \"ObjectName\"");
        r.Pop();
    }
    events.push_back(event);
}

// Appends without sorting: an event added with an earlier time than the one before it would wait
// behind that one in Apply.
void InputScript::AddStick(double time, const Vector2& value) {
    Event event;
    event.time = time;
    event.kind = Event::Kind::Stick;
    event.value = value;
    _events.push_back(event);
}

void InputScript::AddRelease(double time) {
    Event event;
    event.time = time;
    event.kind = Event::Kind::Release;
    _events.push_back(event);
}

void InputScript::AddTap(double time, const std::string& objectName) {
    Event event;
    event.time = time;
    event.kind = Event::Kind::TapOn;
    event.target = objectName;
    _events.push_back(event);
}

// Writes the whole list, including events Apply has already played.
bool InputScript::Save(const std::filesystem::path& file, std::string& error) const {
    // One event a line; times and values keep every digit, so the script replays exactly.
    std::string text = "[";
    for (size_t i = 0; i < _events.size(); ++i) {
        const Event& e = _events[i];
        nlohmann::ordered_json j;
        j["t"] = e.time;
        switch (e.kind) {
            case Event::Kind::Stick:
                j["stick"] = {static_cast<double>(e.value.x), static_cast<double>(e.value.y)};
                break;
            case Event::Kind::Release:
                j["release"] = true;
                break;
            case Event::Kind::TapAt:
                j["tap"] = {static_cast<double>(e.value.x), static_cast<double>(e.value.y)};
                break;
            // Shares the "tap" key with TapAt; ReadEvent tells them apart by string or array.
            case Event::Kind::TapOn:
                j["tap"] = e.target;
                break;
        }
        text += (i ? ",\n " : "\n ") + j.dump();
    }
    text += "\n]\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test, so an error in flushing the buffered text is caught as well as a
    // failed open.
    out.close();
    if (!out) {
        error = "cannot write the input script " + file.string();
        return false;
    }
    return true;
}

void InputScript::Apply(double gameTime, InputState& input) {
    // A tap is a press in one frame and a release in the next.
    if (_releasePending) {
        input.pointerDown = false;
        input.pointerReleased = true;
        _releasePending = false;
        // Nothing else plays in the release frame. Two taps due together take four calls: press,
        // release, press, release.
        return;
    }
    // The tolerance absorbs rounding in summed frame times: ten steps of 0.1 give
    // 0.9999999999999999, which still plays an event at 1.0.
    while (_next < _events.size() && _events[_next].time <= gameTime + 1e-9) {
        const Event& e = _events[_next++];
        switch (e.kind) {
            case Event::Kind::Stick:
                // Set once, not on each call, so a held stick relies on the caller keeping these
                // fields between frames.
                input.stickOverride = true;
                input.stickValue = e.value;
                break;
            case Event::Kind::Release:
                input.stickOverride = false;
                input.stickValue = {0, 0};
                break;
            case Event::Kind::TapAt:
            case Event::Kind::TapOn: {
                Vector2 at = e.value;
                if (e.kind == Event::Kind::TapOn) {
                    // Looked up when the tap is due, so the object may appear long after Load.
                    GameObject* target = FindActiveByName(e.target);
                    if (!target) {
                        Log::Error("input script: tap at t=" + std::to_string(e.time) +
                                   ": no active object named \"" + e.target + "\"");
                        // Leaves only the switch: the tap is dropped, as _next has already moved
                        // on, and the loop goes on to the next due event.
                        break;
                    }
                    // A screen element's world position is its position in screen pixels.
                    Vector3 p = target->GetTransform().Position();
                    at = {p.x, p.y};
                }
                input.Press(at);
                _releasePending = true;
                return;  // one tap per frame; the rest wait for the next frames
            }
        }
    }
}
