/*
 * Reads, copies and dumps component data by walking field descriptions instead of code written per
 * type. ReadFields, CopyFields and DumpFields hand each field to ReadValue, CopyValue or
 * DumpValue, which switch on the value's kind and recurse for lists and structs. Reading takes two
 * passes: "@" references are only queued in the LoadContext, and ResolvePending must run once the
 * tree is built, with the fields still at the same addresses. Faults are recorded in the context
 * and reading goes on, so one pass can report several.
 */
#include <algorithm>
#include <unordered_map>

#include "engine/core/asset_registry.h"
#include "engine/core/reflection_context.h"
#include "platform/scene.h"

using nlohmann::json;

// ---- type registry ----

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields) {
        if (f.name == fieldName)
            return &f;
    }
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const MethodInfo& m : methods) {
        if (m.name == methodName)
            return &m;
    }
    return nullptr;
}

namespace TypeRegistry {
namespace {
// Looked up once per component of every file read: hashed by the name's text, so a look-up needs
// no string of its own.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
// Built on first use, so types can register from static initialisers of other files, whatever
// order those run in.
std::unordered_map<std::string, const TypeInfo*, NameHash, std::equal_to<>>& ByName() {
    static std::unordered_map<std::string, const TypeInfo*, NameHash, std::equal_to<>> types;
    return types;
}
std::vector<const TypeInfo*>& List() {
    static std::vector<const TypeInfo*> list;
    return list;
}
}  // namespace

// Keeps the address, so `type` must outlive the registry's use. The first registration of a name
// wins: a repeat reaches neither the map nor the list.
void Register(const TypeInfo& type) {
    if (ByName().emplace(type.name, &type).second)
        List().push_back(&type);
}

const TypeInfo* Find(std::string_view name) {
    auto it = ByName().find(name);
    return it == ByName().end() ? nullptr : it->second;
}

const std::vector<const TypeInfo*>& All() {
    return List();
}

// True if at least one component had the method, even when the object was destroyed on the way.
// `alive` is tested before each step because `object` must not be touched once an entry point has
// destroyed it.
bool InvokeOnObject(GameObject& object, std::string_view method) {
    bool found = false;
    Ref<GameObject> alive(&object);
    // Entry points may add or remove components: walk by index and stop if the object goes.
    for (size_t i = 0; alive && i < object.Components().size(); ++i) {
        Component* c = object.Components()[i].get();
        if (const MethodInfo* m = c->GetType().FindMethod(method)) {
            found = true;
            m->invoke(c);
        }
    }
    return found;
}
}  // namespace TypeRegistry

namespace reflection {

// ---- the dump writer ----

DumpWriter::DumpWriter() {
    // The bottom array gathers the top-level values, so Value has somewhere to write before any
    // Begin.
    _stack.emplace_back(nlohmann::ordered_json::array());
}

// In an object the value goes under the key last set, replacing an earlier value there; in an
// array it is appended and the key is ignored.
void DumpWriter::Value(nlohmann::ordered_json value) {
    nlohmann::ordered_json& top = _stack.back();
    if (top.is_object()) {
        top[_key] = std::move(value);
    } else {
        top.push_back(std::move(value));
    }
}

// Puts the current key aside, since members of the new container will overwrite it. SetKey("a"),
// Begin(object), SetKey("x"), Value(1), End gives "a": {"x": 1}: End brings back "a" before
// storing the finished object in its parent.
void DumpWriter::Begin(nlohmann::ordered_json container) {
    _keys.push_back(_key);
    _stack.push_back(std::move(container));
}

void DumpWriter::End() {
    nlohmann::ordered_json done = std::move(_stack.back());
    _stack.pop_back();
    _key = _keys.back();
    _keys.pop_back();
    Value(std::move(done));
}

// Call once, after each Begin has had its End: the root is moved out, and a container still open
// would be missing from it. A single top-level value comes back bare, none or several as an array.
nlohmann::ordered_json DumpWriter::Take() {
    nlohmann::ordered_json result = std::move(_stack.front());
    return result.size() == 1 ? result[0] : result;
}

// ---- leaf readers ----

bool Read(const json& j, bool& v, LoadContext& c) {
    return c.Read(j, v);
}
bool Read(const json& j, int& v, LoadContext& c) {
    return c.Read(j, v);
}
bool Read(const json& j, std::string& v, LoadContext& c) {
    return c.Read(j, v);
}
bool Read(const json& j, Vector3& v, LoadContext& c) {
    return c.ReadFloats(j, &v.x, 3, "expected [x, y, z]");
}
// The angles go through a local, so `v` keeps its value when they cannot be read.
bool Read(const json& j, Quaternion& v, LoadContext& c) {
    Vector3 euler;
    if (!c.ReadFloats(j, &euler.x, 3, "expected Euler angles [x, y, z] in degrees"))
        return false;
    v = Math::Euler(euler);
    return true;
}

namespace {
// Climbs from the object to its root, putting each name in front: for Door below Level, "/Door"
// becomes "/Level/Door".
std::string PathOf(const GameObject& object) {
    std::string path;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        path = "/" + t->GetGameObject().Name() + path;
    }
    return path;
}

GameObject* OwnerObject(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object))
        return go;
    if (auto* c = dynamic_cast<Component*>(object))
        return &c->GetGameObject();
    return nullptr;
}
}  // namespace

// Uses the notation of ReadRef: null without a target, "template:Name" inside a named template,
// otherwise "@" and the path from the root. A template without a registered name falls back to the
// path.
void WriteRef(DumpWriter& w, const RefBase& ref) {
    Object* target = ref.GetObject();
    GameObject* owner = OwnerObject(target);
    if (!owner) {
        w.Value(nullptr);
        return;
    }
    std::string text;
    GameObject* root = &owner->GetTransform().Root()->GetGameObject();
    std::string templateName = root->IsTemplate() ? AssetRegistry::TemplateNameOf(*root) : std::string();
    text = templateName.empty() ? "@" + PathOf(*owner) : "template:" + templateName;
    // A component adds its type name, as in "@/Level/Door:Mover". A transform does not, so a
    // reference to it is written like one to its object.
    if (auto* c = dynamic_cast<Component*>(target); c && !dynamic_cast<Transform*>(c))
        text += ":" + c->GetType().name;
    w.Value(text);
}

void WriteAsset(DumpWriter& w, const void* asset) {
    std::string name = AssetRegistry::NameOf(asset);
    if (name.empty()) {
        w.Value(nullptr);
    } else {
        w.Value(name);
    }
}

// ---- references ----

bool ReadRef(const json& j, RefBase& ref, Object* (*match)(GameObject&, Component*), const char* expected,
             LoadContext& c) {
    // Cleared first, so null, an empty string and every failure leave the reference empty. For
    // "@..." text, true only means that it was queued; whether the target exists comes out in
    // ResolvePending.
    ref.Reset();
    if (j.is_null())
        return true;
    if (!j.is_string()) {
        c.Fail(std::string("expected ") + expected);
        return false;
    }
    const std::string& text = j.get_ref<const std::string&>();
    if (text.empty())
        return true;
    // An optional component type follows the first colon after the 9 characters of "template:":
    // "template:Crate:Mover" gives the name "Crate" and the type "Mover".
    if (text.rfind("template:", 0) == 0) {
        std::string rest = text.substr(9);
        std::string typeName;
        if (size_t colon = rest.find(':'); colon != std::string::npos) {
            typeName = rest.substr(colon + 1);
            rest = rest.substr(0, colon);
        }
        std::string error;
        GameObject* root = AssetRegistry::LoadTemplate(rest, error);
        if (!root) {
            c.Fail("template \"" + rest + "\" could not be loaded: " + error);
            return false;
        }
        Component* named = nullptr;
        if (!typeName.empty()) {
            for (const auto& comp : root->Components()) {
                if (comp->GetType().name == typeName) {
                    named = comp.get();
                    break;
                }
            }
            if (!named) {
                c.Fail("template \"" + rest + "\" has no component " + typeName);
                return false;
            }
        }
        // `match` picks what this kind of reference can point to, given the root and the named
        // component, which is null when the text named none.
        Object* target = match(*root, named);
        if (!target) {
            c.Fail("template \"" + rest + "\" does not have the referenced kind of component");
            return false;
        }
        ref.SetId(target->Id());
        return true;
    }
    if (text[0] == '@') {
        // The target may not be built yet, so the holder is kept for relative paths and the
        // location for later messages. The entry stores the address of `ref`, which must not move
        // until ResolvePending has run.
        c.pending.push_back({&ref, text.substr(1), match, c.currentObject, c.Location()});
        return true;
    }
    c.Fail(std::string("expected ") + expected);
    return false;
}

// Remap searches a sorted array, so the context must be sealed before any reference is copied.
void CopyRef(const RefBase& source, RefBase& copy, CopyContext& c) {
    copy.SetId(c.Remap(source.Id()));
}

// A reference that fails is reported at the place it was read from and stays empty, and the loop
// goes on to the next.
void ResolvePending(LoadContext& c) {
    for (const PendingRef& p : c.pending) {
        std::string path = p.path;
        std::string typeName;
        size_t colon = path.rfind(':');
        if (colon != std::string::npos) {
            typeName = path.substr(colon + 1);
            path = path.substr(0, colon);
        }
        Transform* found = nullptr;
        if (!path.empty() && path[0] == '/') {
            std::string_view rest = std::string_view(path).substr(1);
            // In a template the root's own name is not part of the path, as the search starts at
            // the root. In a scene the first part has to name one of the root objects.
            if (c.templateRoot) {
                found = c.templateRoot->GetTransform().Find(rest);
            } else {
                std::string_view first = rest.substr(0, rest.find('/'));
                // For "/Level/Door", `rest` is "Level/Door" and `first` is "Level", 5 characters
                // long, so Find gets the text from position 6, "Door". For "/Level" the lengths
                // are equal and the root itself is the target. The first root of that name is
                // taken.
                for (GameObject* root : c.roots) {
                    if (root->Name() == first) {
                        found = first.size() == rest.size()
                                    ? &root->GetTransform()
                                    : root->GetTransform().Find(rest.substr(first.size() + 1));
                        break;
                    }
                }
            }
        } else if (p.holder) {
            found = p.holder->GetTransform().Find(path);
        }
        if (!found) {
            c.FailAtLocation(p.where, "no object at \"@" + p.path + "\"");
            continue;
        }
        Component* named = nullptr;
        if (!typeName.empty()) {
            for (const auto& comp : found->GetGameObject().Components()) {
                if (comp->GetType().name == typeName) {
                    named = comp.get();
                    break;
                }
            }
            if (!named) {
                c.FailAtLocation(p.where, "object \"@" + path + "\" has no component " + typeName);
                continue;
            }
        }
        Object* target = p.match(found->GetGameObject(), named);
        if (!target) {
            c.FailAtLocation(p.where, "object \"@" + p.path + "\" lacks the referenced kind of component");
            continue;
        }
        p.ref->SetId(target->Id());
    }
    // The entries point into the fields just read; dropping them keeps a later call from writing
    // through old addresses.
    c.pending.clear();
}

// ---- assets ----

bool ReadAsset(const json& j, std::shared_ptr<void>& asset, const char* kind, LoadContext& c) {
    // Null means no asset and succeeds with an empty pointer; unlike in ReadRef, an empty string
    // is refused.
    asset.reset();
    if (j.is_null())
        return true;
    std::string_view kindName(kind);
    std::string_view text = j.is_string() ? std::string_view(j.get_ref<const std::string&>()) : "";
    // The length is tested first so that the index just past the kind lies within the text. For a
    // kind "Mesh", "Mesh:Rock" passes with the colon at index 4, while "Mesh" and "Meshes:Rock"
    // fail.
    if (!j.is_string() || text.size() <= kindName.size() || text.compare(0, kindName.size(), kindName) != 0 ||
        text[kindName.size()] != ':') {
        c.Fail("expected \"" + std::string(kindName) + ":Name\"");
        return false;
    }
    std::string error;
    asset = AssetRegistry::LoadByKey(text, kindName, error);
    if (!asset) {
        c.Fail(std::string(text) + " could not be loaded: " + error);
        return false;
    }
    return true;
}

// ---- values of every kind ----

namespace {
template <class T>
T& As(void* value) {
    return *static_cast<T*>(value);
}
template <class T>
const T& As(const void* value) {
    return *static_cast<const T*>(value);
}
}  // namespace

// `value` must point to the C++ type that `type.kind` stands for, as the casts are unchecked.
// Vectors are filled through the address of x, which counts on their floats lying one after
// another.
bool ReadValue(const ValueType& type, const json& j, void* value, LoadContext& c) {
    switch (type.kind) {
        case ValueKind::Bool:
            return c.Read(j, As<bool>(value));
        case ValueKind::Int:
            return c.Read(j, As<int>(value));
        case ValueKind::Float:
            return c.Read(j, As<float>(value));
        case ValueKind::Double:
            return c.Read(j, As<double>(value));
        case ValueKind::String:
            return c.Read(j, As<std::string>(value));
        case ValueKind::Vector2:
            return c.ReadFloats(j, &As<Vector2>(value).x, 2, "expected [x, y]");
        case ValueKind::Vector3:
            return c.ReadFloats(j, &As<Vector3>(value).x, 3, "expected [x, y, z]");
        case ValueKind::Vector4:
            return c.ReadFloats(j, &As<Vector4>(value).x, 4, "expected [x, y, z, w]");
        case ValueKind::Quaternion:
            return Read(j, As<Quaternion>(value), c);
        case ValueKind::Color:
            return c.ReadColor(j, As<Color>(value));
        case ValueKind::Number: {
            // Read as an int and stored through the type's setter, so a bad value leaves the
            // target as it was.
            int number = 0;
            if (!c.Read(j, number))
                return false;
            type.setNumber(value, number);
            return true;
        }
        case ValueKind::Reference:
            return ReadRef(j, *type.reference(value), type.match,
                           "a reference \"@/Path\", \"@../Path\" or \"template:Name\"", c);
        case ValueKind::Asset: {
            std::shared_ptr<void> asset;
            if (!ReadAsset(j, asset, type.assetKind, c))
                return false;
            type.setAsset(value, std::move(asset));
            return true;
        }
        case ValueKind::List: {
            if (!c.ExpectArray(j))
                return false;
            // Sized before any element is read: pending references point into the elements.
            type.resize(value, j.size());
            bool ok = true;
            for (size_t i = 0; i < j.size(); ++i) {
                c.Push(i);
                // The read stands left of && so that it runs even after an earlier element failed;
                // the other way round, later faults would go unreported.
                ok = ReadValue(*type.element, j[i], type.at(value, i), c) && ok;
                c.Pop();
            }
            return ok;
        }
        case ValueKind::Struct:
            return ReadFields(j, value, type.fields(), c);
    }
    return false;
}

// Both addresses must hold the type described by `type`. The source loses its const only to suit
// the accessors; it is read, not changed.
void CopyValue(const ValueType& type, const void* source, void* copy, CopyContext& c) {
    switch (type.kind) {
        case ValueKind::Bool:
            As<bool>(copy) = As<bool>(source);
            break;
        case ValueKind::Int:
            As<int>(copy) = As<int>(source);
            break;
        case ValueKind::Float:
            As<float>(copy) = As<float>(source);
            break;
        case ValueKind::Double:
            As<double>(copy) = As<double>(source);
            break;
        case ValueKind::String:
            As<std::string>(copy) = As<std::string>(source);
            break;
        case ValueKind::Vector2:
            As<Vector2>(copy) = As<Vector2>(source);
            break;
        case ValueKind::Vector3:
            As<Vector3>(copy) = As<Vector3>(source);
            break;
        case ValueKind::Vector4:
            As<Vector4>(copy) = As<Vector4>(source);
            break;
        case ValueKind::Quaternion:
            As<Quaternion>(copy) = As<Quaternion>(source);
            break;
        case ValueKind::Color:
            As<Color>(copy) = As<Color>(source);
            break;
        case ValueKind::Number:
            type.setNumber(copy, type.getNumber(source));
            break;
        case ValueKind::Reference:
            CopyRef(*type.reference(const_cast<void*>(source)), *type.reference(copy), c);
            break;
        case ValueKind::Asset:
            type.setAsset(copy, type.getAsset(source));
            break;
        case ValueKind::List: {
            size_t size = type.size(source);
            type.resize(copy, size);
            for (size_t i = 0; i < size; ++i)
                CopyValue(*type.element, type.at(const_cast<void*>(source), i), type.at(copy, i), c);
            break;
        }
        case ValueKind::Struct:
            CopyFields(source, copy, type.fields(), c);
            break;
    }
}

// Mirrors ReadValue, so a change to the JSON shape of a kind belongs in both. A braced list of
// numbers becomes a JSON array.
void DumpValue(const ValueType& type, DumpWriter& w, const void* value) {
    switch (type.kind) {
        case ValueKind::Bool:
            w.Value(As<bool>(value));
            break;
        case ValueKind::Int:
            w.Value(As<int>(value));
            break;
        case ValueKind::Float:
            w.Value(As<float>(value));
            break;
        case ValueKind::Double:
            w.Value(As<double>(value));
            break;
        case ValueKind::String:
            w.Value(As<std::string>(value));
            break;
        case ValueKind::Vector2: {
            const Vector2& v = As<Vector2>(value);
            w.Value({v.x, v.y});
            break;
        }
        case ValueKind::Vector3: {
            const Vector3& v = As<Vector3>(value);
            w.Value({v.x, v.y, v.z});
            break;
        }
        case ValueKind::Vector4: {
            const Vector4& v = As<Vector4>(value);
            w.Value({v.x, v.y, v.z, v.w});
            break;
        }
        case ValueKind::Quaternion: {
            // Files hold rotations as Euler angles. The numbers can differ from those once read,
            // as several sets describe the same rotation.
            Vector3 e = Math::EulerAngles(As<Quaternion>(value));
            w.Value({e.x, e.y, e.z});
            break;
        }
        case ValueKind::Color: {
            const Color& v = As<Color>(value);
            w.Value({v.r, v.g, v.b, v.a});
            break;
        }
        case ValueKind::Number:
            w.Value(type.getNumber(value));
            break;
        case ValueKind::Reference:
            WriteRef(w, *type.reference(const_cast<void*>(value)));
            break;
        case ValueKind::Asset:
            WriteAsset(w, type.getAsset(value).get());
            break;
        case ValueKind::List: {
            w.Begin(nlohmann::ordered_json::array());
            size_t size = type.size(value);
            for (size_t i = 0; i < size; ++i)
                DumpValue(*type.element, w, type.at(const_cast<void*>(value), i));
            w.End();
            break;
        }
        case ValueKind::Struct:
            DumpFields(w, value, type.fields());
            break;
    }
}

bool ReadFields(const json& j, void* owner, const std::vector<FieldInfo>& fields, LoadContext& c) {
    if (!j.is_object()) {
        c.Fail("expected an object");
        return false;
    }
    bool ok = true;
    // The loop runs over the JSON members, not the fields, so a field the file leaves out keeps
    // its value. nlohmann::json sorts members by key, so fields are read in name order, not file
    // order.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // Skipped at every depth, as structs come through here too, so a field cannot use either
        // name.
        if (key == "type" || key == "enabled")
            continue;
        auto field =
            std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == key; });
        // An unknown key makes the read fail, so a misspelt field does not pass unnoticed.
        if (field == fields.end()) {
            std::vector<std::string_view> names;
            for (const FieldInfo& f : fields)
                names.push_back(f.name);
            c.FailUnknown(key, names);
            ok = false;
            continue;
        }
        c.Push(key);
        ok = ReadValue(*field->type, it.value(), field->access(owner), c) && ok;
        c.Pop();
    }
    return ok;
}

void CopyFields(const void* source, void* copy, const std::vector<FieldInfo>& fields, CopyContext& c) {
    for (const FieldInfo& f : fields)
        CopyValue(*f.type, f.access(const_cast<void*>(source)), f.access(copy), c);
}

// ordered_json keeps insertion order, so members appear in the order of `fields`.
void DumpFields(DumpWriter& w, const void* owner, const std::vector<FieldInfo>& fields) {
    w.Begin(nlohmann::ordered_json::object());
    for (const FieldInfo& f : fields) {
        w.SetKey(f.name);
        DumpValue(*f.type, w, f.access(const_cast<void*>(owner)));
    }
    w.End();
}

}  // namespace reflection
