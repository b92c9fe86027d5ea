#include "engine/input/input_script.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/world.h"
#include "platform/log.h"

namespace {
GameObject* FindActiveByName(const std::string& name) {
    for (GameObject* object : World::Objects()) {
        if (object && !object->IsDestroying() && object->Name() == name && object->ActiveInHierarchy())
            return object;
    }
    return nullptr;
}
}  // namespace

bool InputScript::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    const std::string where = file.string() + ": ";
    if (doc.is_discarded() || !doc.is_array()) {
        error = where + "expected a JSON array of events like {\"t\": 1.5, \"stick\": [0, 1]}";
        return false;
    }
    _events.clear();
    for (size_t i = 0; i < doc.size(); ++i) {
        const nlohmann::json& e = doc[i];
        std::string at = where + "/" + std::to_string(i) + ": ";
        if (!e.is_object() || !e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0) {
            error = at + "expected an object with \"t\" (game seconds, 0 or more)";
            return false;
        }
        Event event;
        event.time = e["t"].get<double>();
        int kinds = e.contains("stick") + e.contains("release") + e.contains("tap");
        if (kinds != 1 || e.size() != 2) {
            error =
                at +
                "expected exactly one of \"stick\": [x, y], \"release\": true, \"tap\": [x, y] or \"Name\"";
            return false;
        }
        auto pair = [](const nlohmann::json& j, Vector2& out) {
            if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
                return false;
            out = {j[0].get<float>(), j[1].get<float>()};
            return true;
        };
        if (e.contains("stick")) {
            event.kind = Event::Kind::Stick;
            if (!pair(e["stick"], event.value) || std::abs(event.value.x) > 1 ||
                std::abs(event.value.y) > 1) {
                error = at + "expected \"stick\": [x, y] with x and y in -1..1";
                return false;
            }
        } else if (e.contains("release")) {
            event.kind = Event::Kind::Release;
            if (e["release"] != true) {
                error = at + "expected \"release\": true";
                return false;
            }
        } else if (e["tap"].is_string()) {
            event.kind = Event::Kind::TapOn;
            event.target = e["tap"].get<std::string>();
        } else {
            event.kind = Event::Kind::TapAt;
            if (!pair(e["tap"], event.value)) {
                error = at + "expected \"tap\": [x, y] in screen pixels or \"ObjectName\"";
                return false;
            }
        }
        _events.push_back(event);
    }
    std::stable_sort(_events.begin(), _events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    _next = 0;
    return true;
}

void InputScript::Apply(double gameTime, InputState& input) {
    // A tap is a press in one frame and a release in the next.
    if (_releasePending) {
        input.pointerDown = false;
        input.pointerReleased = true;
        _releasePending = false;
        return;
    }
    while (_next < _events.size() && _events[_next].time <= gameTime + 1e-9) {
        const Event& e = _events[_next++];
        switch (e.kind) {
            case Event::Kind::Stick:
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
                    GameObject* target = FindActiveByName(e.target);
                    if (!target) {
                        Log::Error("input script: tap at t=" + std::to_string(e.time) +
                                   ": no active object named \"" + e.target + "\"");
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
