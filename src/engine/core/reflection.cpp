#include <algorithm>
#include <map>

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
std::map<std::string, const TypeInfo*, std::less<>>& ByName() {
    static std::map<std::string, const TypeInfo*, std::less<>> types;
    return types;
}
std::vector<const TypeInfo*>& List() {
    static std::vector<const TypeInfo*> list;
    return list;
}
}  // namespace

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
    _stack.emplace_back(nlohmann::ordered_json::array());
}

void DumpWriter::Value(nlohmann::ordered_json value) {
    nlohmann::ordered_json& top = _stack.back();
    if (top.is_object()) {
        top[_key] = std::move(value);
    } else {
        top.push_back(std::move(value));
    }
}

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

nlohmann::ordered_json DumpWriter::Take() {
    nlohmann::ordered_json result = std::move(_stack.front());
    return result.size() == 1 ? result[0] : result;
}

// ---- leaf readers ----

bool Read(const Node& n, bool& v, LoadContext& c) {
    return c.Read(Json(n), v);
}
bool Read(const Node& n, int& v, LoadContext& c) {
    return c.Read(Json(n), v);
}
bool Read(const Node& n, float& v, LoadContext& c) {
    return c.Read(Json(n), v);
}
bool Read(const Node& n, double& v, LoadContext& c) {
    return c.Read(Json(n), v);
}
bool Read(const Node& n, std::string& v, LoadContext& c) {
    return c.Read(Json(n), v);
}
bool Read(const Node& n, Vector2& v, LoadContext& c) {
    return c.ReadFloats(Json(n), &v.x, 2, "expected [x, y]");
}
bool Read(const Node& n, Vector3& v, LoadContext& c) {
    return c.ReadFloats(Json(n), &v.x, 3, "expected [x, y, z]");
}
bool Read(const Node& n, Vector4& v, LoadContext& c) {
    return c.ReadFloats(Json(n), &v.x, 4, "expected [x, y, z, w]");
}

bool Read(const Node& n, Quaternion& v, LoadContext& c) {
    Vector3 euler;
    if (!c.ReadFloats(Json(n), &euler.x, 3, "expected Euler angles [x, y, z] in degrees"))
        return false;
    v = Math::Euler(euler);
    return true;
}

bool Read(const Node& n, Color& v, LoadContext& c) {
    return c.ReadColor(Json(n), v);
}

// ---- writers ----

void Write(DumpWriter& w, bool v) {
    w.Value(v);
}
void Write(DumpWriter& w, int v) {
    w.Value(v);
}
void Write(DumpWriter& w, float v) {
    w.Value(v);
}
void Write(DumpWriter& w, double v) {
    w.Value(v);
}
void Write(DumpWriter& w, const std::string& v) {
    w.Value(v);
}
void Write(DumpWriter& w, const Vector2& v) {
    w.Value({v.x, v.y});
}
void Write(DumpWriter& w, const Vector3& v) {
    w.Value({v.x, v.y, v.z});
}
void Write(DumpWriter& w, const Vector4& v) {
    w.Value({v.x, v.y, v.z, v.w});
}
void Write(DumpWriter& w, const Quaternion& v) {
    Vector3 e = Math::EulerAngles(v);
    w.Value({e.x, e.y, e.z});
}
void Write(DumpWriter& w, const Color& v) {
    w.Value({v.r, v.g, v.b, v.a});
}

void BeginArray(DumpWriter& w) {
    w.Begin(nlohmann::ordered_json::array());
}
void EndArray(DumpWriter& w) {
    w.End();
}
void BeginObject(DumpWriter& w) {
    w.Begin(nlohmann::ordered_json::object());
}
void Key(DumpWriter& w, std::string_view key) {
    w.SetKey(key);
}
void EndObject(DumpWriter& w) {
    w.End();
}

namespace {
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

bool ReadRef(const Node& n, RefBase& ref, RefMatcher match, const char* expected, LoadContext& c) {
    const json& j = Json(n);
    ref.Reset();
    if (j.is_null())
        return true;
    if (!j.is_string()) {
        c.Fail(std::string("expected ") + expected);
        return false;
    }
    std::string text = j.get<std::string>();
    if (text.empty())
        return true;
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
        Object* target = match(*root, named);
        if (!target) {
            c.Fail("template \"" + rest + "\" does not have the referenced kind of component");
            return false;
        }
        ref.SetId(target->Id());
        return true;
    }
    if (text[0] == '@') {
        c.pending.push_back({&ref, text.substr(1), match, c.currentObject, c.Location()});
        return true;
    }
    c.Fail(std::string("expected ") + expected);
    return false;
}

void CopyRef(const RefBase& source, RefBase& copy, CopyContext& c) {
    copy.SetId(c.Remap(source.Id()));
}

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
            if (c.templateRoot) {
                found = c.templateRoot->GetTransform().Find(rest);
            } else {
                std::string_view first = rest.substr(0, rest.find('/'));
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
    c.pending.clear();
}

// ---- assets, arrays, objects ----

bool ReadAsset(const Node& n, std::shared_ptr<void>& asset, const char* kind, LoadContext& c) {
    const json& j = Json(n);
    asset.reset();
    if (j.is_null())
        return true;
    std::string prefix = std::string(kind) + ":";
    if (!j.is_string() || j.get<std::string>().rfind(prefix, 0) != 0) {
        c.Fail("expected \"" + prefix + "Name\"");
        return false;
    }
    std::string name = j.get<std::string>().substr(prefix.size());
    std::string error;
    asset = AssetRegistry::Load(kind, name, error);
    if (!asset) {
        c.Fail(prefix + name + " could not be loaded: " + error);
        return false;
    }
    return true;
}

bool ExpectArray(const Node& n, size_t& size, LoadContext& c) {
    if (!Json(n).is_array()) {
        c.Fail("expected an array");
        return false;
    }
    size = Json(n).size();
    return true;
}

Node ArrayItem(const Node& n, size_t index, LoadContext&) {
    return MakeNode(Json(n)[index]);
}

bool ExpectObject(const Node& n, LoadContext& c) {
    if (!Json(n).is_object()) {
        c.Fail("expected an object");
        return false;
    }
    return true;
}

bool Member(const Node& n, std::string_view name, Node& out) {
    const json& j = Json(n);
    if (!j.is_object())
        return false;
    auto it = j.find(name);
    if (it == j.end())
        return false;
    out = MakeNode(*it);
    return true;
}

std::vector<std::string> MemberNames(const Node& n) {
    std::vector<std::string> names;
    const json& j = Json(n);
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            names.push_back(it.key());
    }
    return names;
}

void PushPath(LoadContext& c, std::string_view segment) {
    c.Push(segment);
}
void PopPath(LoadContext& c) {
    c.Pop();
}
void Error(LoadContext& c, std::string_view expected) {
    c.Fail(expected);
}

bool ReadFields(const Node& n, void* owner, const std::vector<FieldInfo>& fields, LoadContext& c) {
    if (!ExpectObject(n, c))
        return false;
    bool ok = true;
    for (auto it = Json(n).begin(); it != Json(n).end(); ++it) {
        const std::string& key = it.key();
        if (key == "type" || key == "enabled")
            continue;
        auto field =
            std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == key; });
        if (field == fields.end()) {
            std::vector<std::string_view> names;
            for (const FieldInfo& f : fields)
                names.push_back(f.name);
            c.FailUnknown(key, names);
            ok = false;
            continue;
        }
        c.Push(key);
        ok = field->read(MakeNode(it.value()), field->access(owner), c) && ok;
        c.Pop();
    }
    return ok;
}

void CopyFields(const void* source, void* copy, const std::vector<FieldInfo>& fields, CopyContext& c) {
    for (const FieldInfo& f : fields) {
        f.copy(f.access(const_cast<void*>(source)), f.access(copy), c);
    }
}

void DumpFields(DumpWriter& w, const void* owner, const std::vector<FieldInfo>& fields) {
    BeginObject(w);
    for (const FieldInfo& f : fields) {
        Key(w, f.name);
        f.dump(w, f.access(const_cast<void*>(owner)));
    }
    EndObject(w);
}

}  // namespace reflection
