#include "engine/core/scene_loader.h"

#include <fstream>
#include <sstream>

#include "engine/core/asset_registry.h"
#include "engine/core/engine.h"
#include "engine/core/reflection_context.h"
#include "engine/core/world.h"

using nlohmann::json;
using reflection::LoadContext;
using reflection::MakeNode;

namespace {

constexpr const char* OBJECT_KEYS[] = {"name",     "tag",   "layer",      "active",   "position",
                                       "rotation", "scale", "components", "children", "template"};

// Dormant trees are linked without activation hooks; Awaken runs them once the tree is whole.
void AttachSilently(GameObject& child, Transform* parent) {
    if (parent)
        EngineAccess::AttachSilently(child.GetTransform(), *parent);
}

bool ReadComponentFields(const json& node, Component& component, LoadContext& c) {
    bool ok = true;
    if (auto it = node.find("enabled"); it != node.end()) {
        reflection::PushPath(c, "enabled");
        bool enabled = true;
        ok = reflection::Read(MakeNode(*it), enabled, c);
        EngineAccess::EnabledFlag(component) = enabled;
        reflection::PopPath(c);
    }
    void* owner = static_cast<Component*>(&component);
    return reflection::ReadFields(MakeNode(node), owner, component.GetType().fields, c) && ok;
}

Component* FindOwnComponent(GameObject& object, const std::string& typeName) {
    for (const auto& comp : object.Components()) {
        if (comp->GetType().name == typeName)
            return comp.get();
    }
    return nullptr;
}

GameObject* BuildObject(const json& node, Transform* parent, LoadContext& c, bool asTemplate);

bool ReadComponents(const json& list, GameObject& object, LoadContext& c, bool overrideExisting) {
    if (!list.is_array()) {
        c.Fail("expected an array of components");
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
        reflection::PushPath(c, std::to_string(i));
        const json& node = list[i];
        auto type = node.is_object() ? node.find("type") : node.end();
        if (!node.is_object() || type == node.end() || !type->is_string()) {
            c.Fail("expected a component {\"type\": \"Name\", ...}");
            ok = false;
        } else if (const TypeInfo* info = TypeRegistry::Find(type->get<std::string>());
                   !info || !info->create) {
            c.Fail("unknown component type \"" + type->get<std::string>() + "\"");
            ok = false;
        } else {
            Component* component = overrideExisting ? FindOwnComponent(object, info->name) : nullptr;
            if (info->name == "Transform") {
                c.Fail("the transform is set by position, rotation and scale, not as a component");
                ok = false;
            } else {
                if (!component)
                    component = EngineAccess::AttachComponent(object, info->create());
                GameObject* previous = c.currentObject;
                c.currentObject = &object;
                ok = ReadComponentFields(node, *component, c) && ok;
                c.currentObject = previous;
            }
        }
        reflection::PopPath(c);
    }
    return ok;
}

bool ReadObjectProperties(const json& node, GameObject& object, LoadContext& c) {
    bool ok = true;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& key = it.key();
        bool known = false;
        for (const char* k : OBJECT_KEYS)
            known = known || key == k;
        reflection::PushPath(c, key);
        if (!known) {
            c.Fail("unknown object key \"" + key +
                   "\" (expected name, tag, layer, active, position, rotation, "
                   "scale, components, children or template)");
            ok = false;
        } else if (key == "name") {
            std::string name;
            ok = reflection::Read(MakeNode(*it), name, c) && ok;
            object.SetName(name);
        } else if (key == "tag") {
            std::string tag;
            ok = reflection::Read(MakeNode(*it), tag, c) && ok;
            object.SetTag(tag);
        } else if (key == "layer") {
            int layer = 0;
            if (reflection::Read(MakeNode(*it), layer, c) && (layer < 0 || layer > 31)) {
                c.Fail("expected a layer number 0..31");
                ok = false;
            }
            object.SetLayer(layer);
        } else if (key == "active") {
            bool active = true;
            ok = reflection::Read(MakeNode(*it), active, c) && ok;
            EngineAccess::ActiveSelfFlag(object) = active;
        } else if (key == "position") {
            Vector3 v;
            ok = reflection::Read(MakeNode(*it), v, c) && ok;
            object.GetTransform().SetLocalPosition(v);
        } else if (key == "rotation") {
            Quaternion q;
            ok = reflection::Read(MakeNode(*it), q, c) && ok;
            object.GetTransform().SetLocalRotation(q);
        } else if (key == "scale") {
            Vector3 v;
            ok = reflection::Read(MakeNode(*it), v, c) && ok;
            object.GetTransform().SetLocalScale(v);
        }
        reflection::PopPath(c);
    }
    return ok;
}

GameObject* BuildObject(const json& node, Transform* parent, LoadContext& c, bool asTemplate) {
    if (!node.is_object()) {
        c.Fail("expected an object {\"name\": ..., \"components\": [...], \"children\": [...]}");
        return nullptr;
    }
    GameObject* object = nullptr;
    bool fromTemplate = false;
    if (auto t = node.find("template"); t != node.end()) {
        reflection::PushPath(c, "template");
        std::string error;
        GameObject* source =
            t->is_string() ? AssetRegistry::LoadTemplate(t->get<std::string>(), error) : nullptr;
        if (!t->is_string())
            error = "expected a template name";
        if (source) {
            object = SceneLoader::CloneTree(*source, asTemplate);
            fromTemplate = true;
        } else {
            c.Fail("template could not be loaded: " + error);
        }
        reflection::PopPath(c);
        if (!object)
            return nullptr;
    } else {
        object = EngineAccess::NewObject("GameObject", asTemplate);
    }
    AttachSilently(*object, parent);
    if (!parent)
        c.roots.push_back(object);
    ReadObjectProperties(node, *object, c);
    if (auto comps = node.find("components"); comps != node.end()) {
        reflection::PushPath(c, "components");
        ReadComponents(*comps, *object, c, fromTemplate);
        reflection::PopPath(c);
    }
    if (auto children = node.find("children"); children != node.end()) {
        reflection::PushPath(c, "children");
        if (!children->is_array()) {
            c.Fail("expected an array of objects");
        } else {
            for (size_t i = 0; i < children->size(); ++i) {
                reflection::PushPath(c, std::to_string(i));
                BuildObject((*children)[i], &object->GetTransform(), c, asTemplate);
                reflection::PopPath(c);
            }
        }
        reflection::PopPath(c);
    }
    return object;
}

bool ParseFile(const std::filesystem::path& file, json& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        out = json::parse(text.str());
    } catch (const json::parse_error& e) {
        error = file.string() + ": not valid JSON: " + e.what();
        return false;
    }
    return true;
}

std::string JoinErrors(const std::vector<std::string>& errors) {
    std::string joined;
    for (size_t i = 0; i < errors.size() && i < 8; ++i)
        joined += (i ? "\n" : "") + errors[i];
    if (errors.size() > 8)
        joined += "\n(" + std::to_string(errors.size() - 8) + " more)";
    return joined;
}

void CloneInto(const GameObject& original, Transform* parent, bool asTemplate, reflection::CopyContext& c,
               std::vector<std::pair<const Component*, Component*>>& pairs, GameObject*& rootOut) {
    GameObject* copy = EngineAccess::NewObject(original.Name(), asTemplate);
    if (!rootOut)
        rootOut = copy;
    copy->SetTag(original.Tag());
    copy->SetLayer(original.Layer());
    EngineAccess::ActiveSelfFlag(*copy) = original.ActiveSelf();
    const Transform& from = original.GetTransform();
    Transform& to = copy->GetTransform();
    to.SetLocalPosition(from.LocalPosition());
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());
    AttachSilently(*copy, parent);
    c.map[original.Id().index] = copy->Id();
    c.map[from.Id().index] = to.Id();
    const auto& components = original.Components();
    for (size_t i = 1; i < components.size(); ++i) {
        const Component& source = *components[i];
        const TypeInfo& type = source.GetType();
        if (!type.create)
            continue;
        Component* made = EngineAccess::AttachComponent(*copy, type.create());
        EngineAccess::EnabledFlag(*made) = source.IsEnabled();
        c.map[source.Id().index] = made->Id();
        pairs.emplace_back(&source, made);
    }
    for (const Transform* child : from.Children()) {
        CloneInto(child->GetGameObject(), &to, asTemplate, c, pairs, rootOut);
    }
}

}  // namespace

namespace SceneLoader {

bool ReadScene(const std::filesystem::path& file, std::vector<GameObject*>& roots, std::string& error) {
    json document;
    if (!ParseFile(file, document, error))
        return false;
    LoadContext c(file.string());
    auto objects = document.is_object() ? document.find("objects") : document.end();
    if (objects == document.end() || !objects->is_array()) {
        error = file.string() + ": /: expected {\"objects\": [...]}";
        return false;
    }
    c.path = {"objects"};
    for (size_t i = 0; i < objects->size(); ++i) {
        reflection::PushPath(c, std::to_string(i));
        BuildObject((*objects)[i], nullptr, c, false);
        reflection::PopPath(c);
    }
    reflection::ResolvePending(c);
    if (!c.errors.empty()) {
        DiscardDormant(c.roots);
        error = JoinErrors(c.errors);
        return false;
    }
    roots = c.roots;
    return true;
}

GameObject* ReadTemplate(const std::filesystem::path& file, std::string& error) {
    json document;
    if (!ParseFile(file, document, error))
        return nullptr;
    LoadContext c(file.string());
    // References resolve against the root once it is built: "@/" names the template's root.
    GameObject* root = BuildObject(document, nullptr, c, true);
    if (root) {
        c.templateRoot = root;
        reflection::ResolvePending(c);
    }
    if (!c.errors.empty() || !root) {
        if (root)
            DiscardDormant({root});
        error = c.errors.empty() ? file.string() + ": expected one object" : JoinErrors(c.errors);
        return nullptr;
    }
    return root;
}

GameObject* CloneTree(const GameObject& original, bool asTemplate) {
    reflection::CopyContext c;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* root = nullptr;
    CloneInto(original, nullptr, asTemplate, c, pairs, root);
    // Fields go second, once every object of the copy exists, so references can be remapped.
    for (const auto& [source, made] : pairs) {
        const void* from = static_cast<const Component*>(source);
        void* to = static_cast<Component*>(made);
        reflection::CopyFields(from, to, source->GetType().fields, c);
    }
    return root;
}

void DiscardDormant(const std::vector<GameObject*>& roots) {
    for (GameObject* root : roots)
        World::DestroyNow(*root);
}

}  // namespace SceneLoader
