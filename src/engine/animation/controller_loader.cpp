/*
 * Registers a loader that maps a plain asset name to a JSON file in the animation folder and
 * builds a checked controller from it. Names become indexes as they are read, so the sections are
 * read in the order parameters, clips, states, transitions, whatever their order in the file. The
 * helpers share one Reader that keeps the first fault; after it they hand back fallbacks, the
 * loops end, and Parse drops the partly filled definition and passes on the fault's text. Push and
 * Pop must stay paired, since they track the place in the JSON that a fault belongs to.
 */
#include "engine/animation/controller_loader.h"

#include <algorithm>
#include <initializer_list>

#include "engine/animation/controller_definition.h"
#include "engine/core/asset_registry.h"
#include "engine/core/engine.h"
#include "engine/core/json_reader.h"
#include "platform/animation.h"

namespace {

using Json = nlohmann::json;

/// The engine's reader with the shapes controller files use: values with fallbacks, and the first
/// fault stops the read.
class Reader : public JsonReader {
public:
    using JsonReader::JsonReader;

    // Does nothing after an earlier fault, so a check that fails only as a consequence cannot
    // replace the first message.
    void Expected(const std::string& what) {
        if (!Failed())
            Fail("expected " + what);
    }

    // False after an earlier fault too, so callers can guard the reading of an object with this
    // result alone.
    bool Object(const Json& j, std::initializer_list<std::string_view> allowed) {
        return !Failed() && ExpectObject(j, allowed);
    }

    // Null means absent or not an array; an absent optional list is no fault. The pointer leads
    // into `j`, which must outlive it. The key is on the path only during the type check, so
    // callers push it again before they read the elements.
    const Json* Array(const Json& j, const char* key, bool required) {
        auto it = j.find(key);
        if (it == j.end()) {
            if (required)
                Expected(std::string("a field \"") + key + "\"");
            return nullptr;
        }
        Push(key);
        bool ok = ExpectArray(*it);
        Pop();
        return ok ? &*it : nullptr;
    }

    // After an earlier fault this returns the fallback, even for a required field, so callers test
    // Failed() before they rely on the result.
    std::string String(const Json& j, const char* key, bool required, const std::string& fallback = {}) {
        std::string value = fallback;
        if (!Failed())
            required ? Required(j, key, value) : Optional(j, key, value);
        return value;
    }

    float Number(const Json& j, const char* key, float fallback) {
        float value = fallback;
        if (!Failed())
            Optional(j, key, value);
        return value;
    }

    bool Bool(const Json& j, const char* key, bool fallback) {
        bool value = fallback;
        if (!Failed())
            Optional(j, key, value);
        return value;
    }
};

// Searches every registered type, so components must be registered before a controller with events
// is loaded; otherwise its events are refused.
bool IsEntryPoint(const std::string& name) {
    for (const TypeInfo* type : TypeRegistry::All()) {
        if (type->FindMethod(name))
            return true;
    }
    return false;
}

void ReadParameters(Reader& r, const Json& root, ControllerDefinition& def) {
    const Json* list = r.Array(root, "parameters", false);
    if (!list)
        return;
    r.Push("parameters");
    for (size_t i = 0; i < list->size() && !r.Failed(); ++i) {
        const Json& j = (*list)[i];
        r.Push(std::to_string(i));
        if (r.Object(j, {"name", "type", "default"})) {
            ParameterDefinition p;
            p.name = r.String(j, "name", true);
            std::string type = r.String(j, "type", true);
            if (type == "float") {
                p.type = ParameterType::Float;
                p.defaultValue = r.Number(j, "default", 0);
            } else if (type == "bool" || type == "trigger") {
                p.type = type == "bool" ? ParameterType::Bool : ParameterType::Trigger;
                // Bools and triggers share the float storage of all parameters: true becomes 1,
                // false or no default becomes 0.
                p.defaultValue = r.Bool(j, "default", false) ? 1.0f : 0.0f;
            } else if (!r.Failed()) {
                r.Push("type");
                r.Expected("\"float\", \"bool\" or \"trigger\"");
                r.Pop();
            }
            // Has to come before the push_back below, or the name would find itself and every
            // parameter would count as a duplicate.
            if (!r.Failed() && def.FindParameter(p.name) >= 0)
                r.Expected("a parameter name not used before");
            def.parameters.push_back(std::move(p));
        }
        r.Pop();
    }
    r.Pop();
}

/// Keys as [time, x, y, z]; rotations are Euler angles in degrees.
template <class T>
void ReadKeys(Reader& r, const Json& curve, const char* key, float duration, std::vector<Keyframe<T>>& out) {
    const Json* list = r.Array(curve, key, false);
    if (!list)
        return;
    r.Push(key);
    for (size_t i = 0; i < list->size() && !r.Failed(); ++i) {
        const Json& k = (*list)[i];
        r.Push(std::to_string(i));
        float numbers[4] = {0, 0, 0, 0};
        if (r.ReadFloats(k, numbers, 4, "expected a key [time, x, y, z] of numbers")) {
            Keyframe<T> frame;
            frame.time = numbers[0];
            Vector3 v{numbers[1], numbers[2], numbers[3]};
            if constexpr (std::is_same_v<T, Quaternion>) {
                // Converted once at load, so the rotation arcs and the playback work on
                // quaternions and never see the angles.
                frame.value = Math::Euler(v);
            } else {
                frame.value = v;
            }
            // Both ends of the clip are allowed, equal times are not: in a clip of 2 seconds, keys
            // at 0, 1 and 2 pass, a key at 2.5 fails, and so does a second key at 1. Neighbouring
            // keys therefore always have a time span above zero between them.
            if (frame.time < 0 || frame.time > duration) {
                r.Expected("a key time within the clip's duration");
            } else if (!out.empty() && frame.time <= out.back().time) {
                r.Expected("key times in ascending order");
            }
            out.push_back(frame);
        }
        r.Pop();
    }
    r.Pop();
}

// Reads the duration before the bones and events, because key and event times are checked against
// it. The bone indexes are gathered on the side and stored next to the clip at the end.
void ReadClip(Reader& r, const Json& j, ControllerDefinition& def) {
    if (!r.Object(j, {"name", "duration", "loop", "bones", "events"}))
        return;
    ClipDefinition clip;
    clip.name = r.String(j, "name", true);
    clip.duration = r.Number(j, "duration", 1);
    clip.loop = r.Bool(j, "loop", false);
    // Written as a negation so that a NaN would be refused along with zero and negative values.
    if (!r.Failed() && !(clip.duration > 0)) {
        r.Push("duration");
        r.Expected("a duration above 0 seconds");
        r.Pop();
    }
    if (!r.Failed() && def.FindClip(clip.name) >= 0)
        r.Expected("a clip name not used before");
    std::vector<int> bones;
    if (const Json* curves = r.Array(j, "bones", false)) {
        r.Push("bones");
        for (size_t i = 0; i < curves->size() && !r.Failed(); ++i) {
            const Json& c = (*curves)[i];
            r.Push(std::to_string(i));
            if (r.Object(c, {"bone", "rotation", "position"})) {
                BoneCurve curve;
                curve.bone = r.String(c, "bone", true);
                ReadKeys(r, c, "rotation", clip.duration, curve.rotation);
                ReadKeys(r, c, "position", clip.duration, curve.position);
                // Starts at 1 so that an empty list makes no arcs and needs no size() - 1, which
                // would wrap around. Three keys give two arcs: 0 to 1 and 1 to 2.
                for (size_t k = 1; k < curve.rotation.size(); ++k)
                    curve.rotationArcs.emplace_back(curve.rotation[k - 1].value, curve.rotation[k].value);
                // Clips that animate the same path share one entry. With bones "hip" and "arm"
                // known, a curve for "arm" gets index 1, while one for "leg" is appended and gets
                // 2. The iterator returned by insert is used because growing the vector can
                // invalidate the old one.
                auto known = std::find(def.bones.begin(), def.bones.end(), curve.bone);
                if (known == def.bones.end())
                    known = def.bones.insert(def.bones.end(), curve.bone);
                bones.push_back(static_cast<int>(known - def.bones.begin()));
                clip.curves.push_back(std::move(curve));
            }
            r.Pop();
        }
        r.Pop();
    }
    if (const Json* events = r.Array(j, "events", false)) {
        r.Push("events");
        for (size_t i = 0; i < events->size() && !r.Failed(); ++i) {
            const Json& e = (*events)[i];
            r.Push(std::to_string(i));
            if (r.Object(e, {"time", "function"})) {
                ClipEvent event;
                event.time = r.Number(e, "time", 0);
                event.function = r.String(e, "function", true);
                // Left empty on purpose: after a fault the time and function may be mere
                // fallbacks, so neither is checked.
                if (r.Failed()) {
                } else if (event.time < 0 || event.time > clip.duration) {
                    r.Push("time");
                    r.Expected("an event time within the clip's duration");
                    r.Pop();
                } else if (!IsEntryPoint(event.function)) {
                    r.Push("function");
                    r.Expected("the name of a component entry point (no component registers \"" +
                               event.function + "\")");
                    r.Pop();
                }
                clip.events.push_back(std::move(event));
            }
            r.Pop();
        }
        r.Pop();
        // Events may stand in any order in the file. The stable sort keeps the file order of
        // events at the same time: times 0.5, 0.2, 0.5 become 0.2 followed by the two at 0.5 as
        // they were written.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    // Both lists grow together, so a clip's index also finds its entry in curveBones. An early
    // return from this function adds to neither.
    def.clips.push_back(std::move(clip));
    def.curveBones.push_back(std::move(bones));
}

// Gives -1 after an earlier fault as well as for an unknown name. In both cases the reader has
// failed, so that -1 never reaches a finished controller.
int ClipByName(Reader& r, const Json& j, const char* key, const ControllerDefinition& def) {
    std::string name = r.String(j, key, true);
    if (r.Failed())
        return -1;
    int index = def.FindClip(name);
    if (index < 0) {
        r.Push(key);
        r.Expected("the name of a clip of this controller (no clip \"" + name + "\")");
        r.Pop();
    }
    return index;
}

// Needs the parameters and clips already in `def`, since a state stores their indexes and not
// their names.
void ReadState(Reader& r, const Json& j, ControllerDefinition& def) {
    if (!r.Object(j, {"name", "clip", "blend", "speed"}))
        return;
    StateDefinition state;
    state.name = r.String(j, "name", true);
    state.speed = r.Number(j, "speed", 1);
    if (!r.Failed() && def.FindState(state.name) >= 0)
        r.Expected("a state name not used before");
    bool hasClip = j.contains("clip");
    bool hasBlend = j.contains("blend");
    // Equal flags mean that both fields are there or neither is; one comparison refuses both
    // cases.
    if (!r.Failed() && hasClip == hasBlend)
        r.Expected("exactly one of \"clip\" and \"blend\"");
    if (!r.Failed() && hasClip)
        state.clip = ClipByName(r, j, "clip", def);
    if (!r.Failed() && hasBlend) {
        // Indexing a const JSON object requires the key to exist, which hasBlend has established.
        const Json& blend = j["blend"];
        r.Push("blend");
        if (r.Object(blend, {"parameter", "clips"})) {
            std::string parameter = r.String(blend, "parameter", true);
            state.blendParameter = def.FindParameter(parameter);
            // The test for a negative index must precede the type test, which uses it as a
            // subscript.
            if (!r.Failed() && (state.blendParameter < 0 ||
                                def.parameters[state.blendParameter].type != ParameterType::Float)) {
                r.Push("parameter");
                r.Expected("the name of a float parameter (no float \"" + parameter + "\")");
                r.Pop();
            }
            const Json* clips = r.Array(blend, "clips", true);
            // A blend without children would leave the state with no clip at all to play.
            if (clips && clips->empty())
                r.Expected("at least one clip to blend");
            r.Push("clips");
            // `clips` is null when the list is missing or is no array; testing it here keeps the
            // Push and Pop around the loop paired.
            for (size_t i = 0; clips && i < clips->size() && !r.Failed(); ++i) {
                const Json& c = (*clips)[i];
                r.Push(std::to_string(i));
                if (r.Object(c, {"clip", "threshold"})) {
                    BlendChild child;
                    child.clip = ClipByName(r, c, "clip", def);
                    child.threshold = r.Number(c, "threshold", 0);
                    // Thresholds must rise strictly: 0, 0.5, 1 passes, while 0, 0.5, 0.5 fails at
                    // the third child. Neighbours thus never share a threshold, and the gap
                    // between them is never zero.
                    if (!r.Failed() && !state.blend.empty() &&
                        child.threshold <= state.blend.back().threshold) {
                        r.Expected("thresholds in ascending order");
                    }
                    state.blend.push_back(child);
                }
                r.Pop();
            }
            r.Pop();
        }
        r.Pop();
    }
    def.states.push_back(std::move(state));
}

// With `allowAny`, "any" gives -1 without a fault, the same value as a failed lookup, so only
// Failed() tells them apart. The word is tested before the states, so a state called "any" can be
// a target but not a source.
int StateByName(Reader& r, const Json& j, const char* key, const ControllerDefinition& def, bool allowAny) {
    std::string name = r.String(j, key, true);
    if (r.Failed())
        return -1;
    if (allowAny && name == "any")
        return -1;
    int index = def.FindState(name);
    if (index < 0) {
        r.Push(key);
        r.Expected(std::string("the name of a state") + (allowAny ? " or \"any\"" : "") + " (no state \"" +
                   name + "\")");
        r.Pop();
    }
    return index;
}

void ReadCondition(Reader& r, const Json& j, TransitionDefinition& transition,
                   const ControllerDefinition& def) {
    if (!r.Object(j, {"parameter", "mode", "threshold"}))
        return;
    ConditionDefinition condition;
    std::string name = r.String(j, "parameter", true);
    if (r.Failed())
        return;
    condition.parameter = def.FindParameter(name);
    // Returns at once, because the parameter's type is looked up by this index next.
    if (condition.parameter < 0) {
        r.Push("parameter");
        r.Expected("the name of a parameter (no parameter \"" + name + "\")");
        r.Pop();
        return;
    }
    ParameterType type = def.parameters[condition.parameter].type;
    // Only float parameters must name a mode; for a bool or trigger, leaving it out means "if".
    std::string mode = r.String(j, "mode", type == ParameterType::Float, "if");
    condition.threshold = r.Number(j, "threshold", 0);
    if (r.Failed())
        return;
    bool valid = true;
    // The parameter's type decides which modes are valid: floats take the four comparisons, bools
    // "if" and "ifNot", triggers just "if". A bool with "greater" is therefore a fault, although
    // the mode exists.
    if (type == ParameterType::Float) {
        if (mode == "greater") {
            condition.mode = ConditionMode::Greater;
        } else if (mode == "less") {
            condition.mode = ConditionMode::Less;
        } else if (mode == "equals") {
            condition.mode = ConditionMode::Equals;
        } else if (mode == "notEqual") {
            condition.mode = ConditionMode::NotEqual;
        } else {
            valid = false;
        }
    } else if (mode == "if") {
        condition.mode = ConditionMode::If;
    } else if (mode == "ifNot" && type == ParameterType::Bool) {
        condition.mode = ConditionMode::IfNot;
    } else {
        valid = false;
    }
    if (!valid) {
        r.Push("mode");
        const char* modes = type == ParameterType::Float ? "\"greater\", \"less\", \"equals\" or \"notEqual\""
                            : type == ParameterType::Bool ? "\"if\" or \"ifNot\""
                                                          : "\"if\"";
        r.Expected(std::string(modes) + " for parameter \"" + name + "\"");
        r.Pop();
        return;
    }
    transition.conditions.push_back(condition);
}

// Resolves states and parameters by name, so it must run after both have been read. The checks
// that combine fields wait until all of them have been read without a fault.
void ReadTransition(Reader& r, const Json& j, ControllerDefinition& def) {
    if (!r.Object(j, {"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"}))
        return;
    TransitionDefinition transition;
    transition.from = StateByName(r, j, "from", def, true);
    transition.to = StateByName(r, j, "to", def, false);
    // The presence of the field counts, not its value: without it the exit time still reads as 1
    // but plays no part in the checks below.
    transition.hasExitTime = j.contains("exitTime");
    transition.exitTime = r.Number(j, "exitTime", 1);
    transition.duration = r.Number(j, "duration", 0);
    transition.canTransitionToSelf = r.Bool(j, "canTransitionToSelf", false);
    if (const Json* conditions = r.Array(j, "conditions", false)) {
        r.Push("conditions");
        for (size_t i = 0; i < conditions->size() && !r.Failed(); ++i) {
            r.Push(std::to_string(i));
            ReadCondition(r, (*conditions)[i], transition, def);
            r.Pop();
        }
        r.Pop();
    }
    if (r.Failed())
        return;
    if (transition.duration < 0) {
        r.Push("duration");
        r.Expected("a cross-fade duration of 0 seconds or more");
        r.Pop();
    } else if (transition.hasExitTime && transition.exitTime < 0) {
        // There is no upper limit, since exit times count loops of the source state: 2.5 is
        // accepted and means halfway through the third loop.
        r.Push("exitTime");
        r.Expected("an exit time of 0 or more");
        r.Pop();
    } else if (!transition.hasExitTime && transition.conditions.empty()) {
        r.Expected("\"conditions\" or an \"exitTime\" (a transition with neither would fire every frame)");
    }
    def.transitions.push_back(std::move(transition));
}

// Calls `read` for each element with its key and index on the path, and stops after the first
// fault. An absent optional list results in no calls.
template <class F>
void ReadList(Reader& r, const Json& root, const char* key, bool required, F read) {
    const Json* list = r.Array(root, key, required);
    if (!list)
        return;
    r.Push(key);
    for (size_t i = 0; i < list->size() && !r.Failed(); ++i) {
        r.Push(std::to_string(i));
        read((*list)[i]);
        r.Pop();
    }
    r.Pop();
}

// Returns null and sets `error` if anything failed; `error` is left alone on success.
std::shared_ptr<AnimatorController> Parse(const std::string& name, Reader& r, const Json& root,
                                          std::string& error) {
    auto def = std::make_shared<ControllerDefinition>();
    def->name = name;
    if (r.Object(root, {"parameters", "clips", "states", "defaultState", "transitions"})) {
        ReadParameters(r, root, *def);
        ReadList(r, root, "clips", false, [&](const Json& j) { ReadClip(r, j, *def); });
        ReadList(r, root, "states", true, [&](const Json& j) { ReadState(r, j, *def); });
        // Guarantees that the default index 0 names a real state. The Failed() test comes first
        // because a broken list can be empty too.
        if (!r.Failed() && def->states.empty()) {
            r.Push("states");
            r.Expected("at least one state");
            r.Pop();
        }
        // Without this field the default stays 0, the first state in the file. It is a name, so it
        // can only be resolved once the states are read.
        if (!r.Failed() && root.contains("defaultState")) {
            def->defaultState = StateByName(r, root, "defaultState", *def, false);
        }
        ReadList(r, root, "transitions", false, [&](const Json& j) { ReadTransition(r, j, *def); });
    }
    if (r.Failed()) {
        error = r.FirstError();
        return nullptr;
    }
    // Gives every state a list, even an empty one, so that the lists can be indexed by state
    // without a check.
    def->stateTransitions.resize(def->states.size());
    // Going through the indexes in rising order keeps the file order within each list. If
    // transitions 0 and 2 leave state 1 and transition 1 leaves any state, stateTransitions[1]
    // becomes 0, 2 and anyStateTransitions becomes 1.
    for (size_t i = 0; i < def->transitions.size(); ++i) {
        int from = def->transitions[i].from;
        (from < 0 ? def->anyStateTransitions : def->stateTransitions[static_cast<size_t>(from)])
            .push_back(static_cast<int>(i));
    }
    return std::make_shared<AnimatorController>(std::move(def));
}

// Accepts ASCII letters and digits whatever the locale. With '.', '/' and the empty name refused,
// a name can only mean one file directly in the animation folder: "hero_01" passes, "npc/hero"
// does not.
bool IsPlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::shared_ptr<void> LoadAsset(const std::string& name, std::string& error) {
    if (!IsPlainName(name)) {
        error = "controller:" + name + ": expected a controller name of letters, digits, '_' and '-'";
        return nullptr;
    }
    // The folder is taken from the configuration at each load, not at registration. The result
    // converts to shared_ptr<void>, which still destroys it as an AnimatorController.
    return ControllerLoader::LoadFile(Engine::Config().assetsDir / "animation" / (name + ".json"), error);
}

}  // namespace

namespace ControllerLoader {

// Has to run before the first controller is requested through the asset registry.
void Register() {
    AssetRegistry::RegisterAssetLoader(AnimatorController::ASSET_KIND, &LoadAsset);
}

// Takes any path, without the name check that LoadAsset makes. The controller is named after the
// file without its folder and extension: "animation/walker.json" gives "walker".
std::shared_ptr<AnimatorController> LoadFile(const std::filesystem::path& file, std::string& error) {
    Reader r(file.string());
    Json root;
    if (!r.Parse(file, root)) {
        error = r.FirstError();
        return nullptr;
    }
    return Parse(file.stem().string(), r, root, error);
}

}  // namespace ControllerLoader
