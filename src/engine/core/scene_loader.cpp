/*
 * Turns parsed JSON into trees of dormant game objects and copies such trees. ReadScene and
 * ReadTemplate parse a file, then BuildObject recurses through its entries; an entry that names a
 * template starts as a copy from CloneTree, and its own members are laid over that. Faults gather
 * in the LoadContext instead of ending the read at the first one, and each key or index pushed on
 * it must be popped again to keep the reported place right. References are resolved once the
 * objects exist, and a fault at either stage discards everything built.
 */
#include "engine/core/scene_loader.h"

#include "engine/core/asset_registry.h"
#include "engine/core/engine.h"
#include "engine/core/reflection_context.h"
#include "engine/core/world.h"

using nlohmann::json;
using reflection::LoadContext;

namespace {

// Keep this order in step with ObjectKey, whose values index both this list and
// ObjectEntry::members.
const std::vector<std::string_view> OBJECT_KEYS = {"name",     "tag",   "layer",      "active",   "position",
                                                   "rotation", "scale", "components", "children", "template"};
// The places of the keys in OBJECT_KEYS.
enum ObjectKey : size_t {
    NAME,
    TAG,
    LAYER,
    ACTIVE,
    POSITION,
    ROTATION,
    SCALE,
    COMPONENTS,
    CHILDREN,
    TEMPLATE,
    // One past the last key: the size of ObjectEntry::members, and where the search ends for a key
    // that is not in the list.
    KEYS
};

// The members of an object entry by key (nullptr when not given), found in one walk over it, and
// the members it may not have, in the entry's order, for their fault messages.
struct ObjectEntry {
    // Stores pointers and views into `node`, which must outlive this entry. The key "name" stops
    // the search at k = 0 and fills members[0]; a key not in the list runs on to k = 10, which is
    // KEYS, and goes to `unknown`.
    explicit ObjectEntry(const json& node) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& key = it.key();
            size_t k = 0;
            while (k < KEYS && OBJECT_KEYS[k] != key)
                ++k;
            if (k < KEYS) {
                members[k] = &it.value();
            } else {
                unknown.push_back(key);
            }
        }
    }
    const json* operator[](ObjectKey key) const { return members[key]; }

    const json* members[KEYS] = {};
    std::vector<std::string_view> unknown;
};
// Objects nest at most this deep, counting the trees that placed templates bring along, so that
// building, copying and waking a tree never runs out of stack.
constexpr int MAX_TREE_DEPTH = 100;

// The depth of a stored tree (1 for an object without children).
int TreeDepth(const Transform& t) {
    int deepest = 0;
    for (const Transform* child : t.Children())
        deepest = std::max(deepest, TreeDepth(*child));
    return deepest + 1;
}

// Dormant trees are linked without activation hooks; Awaken runs them once the tree is whole.
void AttachSilently(GameObject& child, Transform* parent) {
    if (parent)
        EngineAccess::AttachSilently(child.GetTransform(), *parent);
}

bool ReadComponentFields(const json& node, Component& component, LoadContext& c) {
    bool ok = true;
    if (auto given = node.find("enabled"); given != node.end()) {
        bool enabled = true;
        c.Push("enabled");
        ok = c.Read(*given, enabled);
        c.Pop();
        // Written to the flag itself: the tree is dormant, so no hook may run yet.
        EngineAccess::EnabledFlag(component) = enabled;
    }
    // The field readers take an untyped pointer, so it has to be the address of the Component
    // base, the same one CloneTree passes.
    void* owner = static_cast<Component*>(&component);
    // ReadFields stands before `&& ok` so that it runs, and reports its own faults, even when
    // "enabled" was bad.
    return reflection::ReadFields(node, owner, component.GetType().fields, c) && ok;
}

// Returns the first match, so of two components of one type on a template's copy, an entry reaches
// only the first.
Component* FindOwnComponent(GameObject& object, const std::string& typeName) {
    for (const auto& comp : object.Components()) {
        if (comp->GetType().name == typeName)
            return comp.get();
    }
    return nullptr;
}

GameObject* BuildObject(const json& node, Transform* parent, int depth, LoadContext& c, bool asTemplate);

// Goes on to the end of the list whatever fails, so that each bad entry gets its own message. With
// `overrideExisting` an entry changes the component of its type that the object already has, and
// attaches one only if there is none. Without it each valid entry attaches a new component, so a
// type listed twice gives two.
bool ReadComponents(const json& list, GameObject& object, LoadContext& c, bool overrideExisting) {
    if (!c.ExpectArray(list, "expected an array of components"))
        return false;
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
        c.Push(i);
        const json& node = list[i];
        auto type = node.is_object() ? node.find("type") : node.end();
        if (!node.is_object() || type == node.end() || !type->is_string()) {
            c.Fail("expected a component {\"type\": \"Name\", ...}");
            ok = false;
        } else if (const TypeInfo* info = TypeRegistry::Find(type->get_ref<const std::string&>());
                   !info || !info->create) {
            c.Fail("unknown component type \"" + type->get_ref<const std::string&>() + "\"");
            ok = false;
        } else {
            Component* component = overrideExisting ? FindOwnComponent(object, info->name) : nullptr;
            if (info->name == "Transform") {
                c.Fail("the transform is set by position, rotation and scale, not as a component");
                ok = false;
            } else {
                if (!component)
                    component = EngineAccess::AttachComponent(object, info->create());
                // The context names the object whose fields are being read; the former value is
                // put back so that this holds only for the read.
                GameObject* previous = c.currentObject;
                c.currentObject = &object;
                ok = ReadComponentFields(node, *component, c) && ok;
                c.currentObject = previous;
            }
        }
        c.Pop();
    }
    return ok;
}

// Reads the member `key` of an entry into `value` when the entry has it; false when it has not or
// when it is bad (then `ok` turns false too).
template <class T>
bool ReadIfGiven(const ObjectEntry& entry, ObjectKey key, T& value, LoadContext& c, bool& ok) {
    const json* member = entry[key];
    if (!member)
        return false;
    c.Push(OBJECT_KEYS[key]);
    bool read = reflection::Read(*member, value, c);
    c.Pop();
    ok = read && ok;
    return read;
}

// A placed template keeps its own name, tag, flag and pose unless the entry sets them.
bool ReadObjectProperties(const ObjectEntry& entry, GameObject& object, LoadContext& c) {
    bool ok = entry.unknown.empty();
    for (std::string_view key : entry.unknown)
        c.FailUnknown(key, OBJECT_KEYS);
    if (std::string name; ReadIfGiven(entry, NAME, name, c, ok))
        object.SetName(name);
    if (std::string tag; ReadIfGiven(entry, TAG, tag, c, ok))
        object.SetTag(tag);
    if (int layer = 0; ReadIfGiven(entry, LAYER, layer, c, ok)) {
        if (layer < 0 || layer > 31) {
            // ReadIfGiven has already popped the key, so FailAt is given it again for the message.
            c.FailAt("layer", "expected a layer number 0..31");
            ok = false;
        }
        object.SetLayer(layer);
    }
    if (bool active = true; ReadIfGiven(entry, ACTIVE, active, c, ok))
        EngineAccess::ActiveSelfFlag(object) = active;
    Transform& t = object.GetTransform();
    // The pose in a file is local to the parent, to which BuildObject has attached the object by
    // now.
    if (Vector3 position{0}; ReadIfGiven(entry, POSITION, position, c, ok))
        t.SetLocalPosition(position);
    if (Quaternion rotation{1, 0, 0, 0}; ReadIfGiven(entry, ROTATION, rotation, c, ok))
        t.SetLocalRotation(rotation);
    if (Vector3 scale{1}; ReadIfGiven(entry, SCALE, scale, c, ok))
        t.SetLocalScale(scale);
    return ok;
}

// Builds the object of `node` under `parent`, `depth` objects deep (1 for a root).
GameObject* BuildObject(const json& node, Transform* parent, int depth, LoadContext& c, bool asTemplate) {
    if (!node.is_object()) {
        c.Fail("expected an object {\"name\": ..., \"components\": [...], \"children\": [...]}");
        return nullptr;
    }
    // Tested before anything is created, so an entry that is too deep leaves no object behind.
    if (depth > MAX_TREE_DEPTH) {
        c.Fail("expected objects nested at most " + std::to_string(MAX_TREE_DEPTH) + " deep");
        return nullptr;
    }
    const ObjectEntry entry(node);
    GameObject* object = nullptr;
    bool fromTemplate = false;
    if (const json* t = entry[TEMPLATE]) {
        c.Push("template");
        std::string error;
        GameObject* source =
            t->is_string() ? AssetRegistry::LoadTemplate(t->get_ref<const std::string&>(), error) : nullptr;
        if (!t->is_string())
            error = "expected a template name";
        // The template's root takes the place of this entry, hence the - 1. At depth 60 a template
        // 41 deep reaches 59 + 41 = 100 and passes; one 42 deep reaches 101 and is refused before
        // it is copied.
        if (source && depth - 1 + TreeDepth(source->GetTransform()) > MAX_TREE_DEPTH) {
            c.Fail("expected objects nested at most " + std::to_string(MAX_TREE_DEPTH) +
                   " deep, with the template's tree");
        } else if (source) {
            // The entry's members change this copy, not the loaded template. `asTemplate` is
            // handed on, so a template placed inside another template's file stays stored as well.
            object = SceneLoader::CloneTree(*source, asTemplate);
            fromTemplate = true;
        } else {
            c.Fail("template could not be loaded: " + error);
        }
        c.Pop();
        // Without its template the entry is dropped together with its children; the fault is
        // already in the context.
        if (!object)
            return nullptr;
    } else {
        // The name stays "GameObject" when the entry gives none.
        object = EngineAccess::NewObject("GameObject", asTemplate);
        // The extra 1 is for the transform, which is in the component list but not in the file's.
        if (const json* comps = entry[COMPONENTS]; comps && comps->is_array())
            EngineAccess::ComponentList(*object).reserve(1 + comps->size());
    }
    // Linked before its members are read, so that even an object with bad members hangs from a
    // root: the roots are all that DiscardDormant is given.
    AttachSilently(*object, parent);
    if (!parent)
        c.roots.push_back(object);
    // The results of this and of ReadComponents are not needed here: the faults are in the
    // context, which ReadScene and ReadTemplate check at the end.
    ReadObjectProperties(entry, *object, c);
    if (const json* comps = entry[COMPONENTS]) {
        c.Push("components");
        ReadComponents(*comps, *object, c, fromTemplate);
        c.Pop();
    }
    if (const json* children = entry[CHILDREN]) {
        c.Push("children");
        if (c.ExpectArray(*children, "expected an array of objects")) {
            // Listed children are added to those the template brought, not matched with them: 2
            // from the template and 3 in the entry reserve room for 5.
            EngineAccess::ChildList(object->GetTransform())
                .reserve(object->GetTransform().ChildCount() + children->size());
            for (size_t i = 0; i < children->size(); ++i) {
                c.Push(i);
                // A child that could not be built is passed over, and its siblings are still read
                // for their faults.
                BuildObject((*children)[i], &object->GetTransform(), depth + 1, c, asTemplate);
                c.Pop();
            }
        }
        c.Pop();
    }
    return object;
}

// The objects of a tree and their components (transforms included).
void CountTree(const Transform& t, size_t& objects, size_t& components) {
    // Adds to the caller's counters, which must therefore start at 0.
    ++objects;
    components += t.GetGameObject().Components().size();
    for (const Transform* child : t.Children())
        CountTree(*child, objects, components);
}

// First pass of CloneTree: copies the tree's shape, parents before children, and notes which
// original belongs to which copy. Ids go to `c` for remapping references, and component pairs go
// to `pairs` for the field copy that follows. `rootOut` must come in as nullptr; the first object
// made fills it, and the deeper calls leave it alone.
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
    c.Add(original.Id(), copy->Id());
    // The transform has an id of its own, apart from its object's, and the loop below starts after
    // it, so it is added here.
    c.Add(from.Id(), to.Id());
    const auto& components = original.Components();
    EngineAccess::ComponentList(*copy).reserve(components.size());
    for (size_t i = 1; i < components.size(); ++i) {
        const Component& source = *components[i];
        const TypeInfo& type = source.GetType();
        // A type without `create` cannot be made here, so its component is left out of the copy,
        // with no id pair and no field copy.
        if (!type.create)
            continue;
        Component* made = EngineAccess::AttachComponent(*copy, type.create());
        EngineAccess::EnabledFlag(*made) = source.IsEnabled();
        c.Add(source.Id(), made->Id());
        pairs.emplace_back(&source, made);
    }
    EngineAccess::ChildList(to).reserve(from.ChildCount());
    for (const Transform* child : from.Children()) {
        CloneInto(child->GetGameObject(), &to, asTemplate, c, pairs, rootOut);
    }
}

// Frees a parsed file's document quickly when the read is over, whichever way it ends.
class DocumentScope {
public:
    DocumentScope() = default;
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;
    ~DocumentScope() { JsonReader::Discard(document); }
    json document;
};

}  // namespace

namespace SceneLoader {

// Sets `roots` only on success; an empty "objects" array succeeds with no roots.
bool ReadScene(const std::filesystem::path& file, std::vector<GameObject*>& roots, std::string& error) {
    LoadContext c(file.string());
    DocumentScope scope;
    json& document = scope.document;
    if (!c.Parse(file, document)) {
        error = c.Report();
        return false;
    }
    // A document that is not an object takes end(), so it gets the same message as one without
    // "objects".
    auto objects = document.is_object() ? document.find("objects") : document.end();
    if (objects == document.end() || !objects->is_array()) {
        error = file.string() + ": /: expected {\"objects\": [...]}";
        return false;
    }
    c.Push("objects");
    for (size_t i = 0; i < objects->size(); ++i) {
        c.Push(i);
        // Roots count as depth 1, which leaves room for 99 levels below them.
        BuildObject((*objects)[i], nullptr, 1, c, false);
        c.Pop();
    }
    // Waits until the whole file is built, so an entry may refer to an object listed after it.
    reflection::ResolvePending(c);
    if (c.Failed()) {
        DiscardDormant(c.roots);
        error = c.Report();
        return false;
    }
    roots = c.roots;
    return true;
}

GameObject* ReadTemplate(const std::filesystem::path& file, std::string& error) {
    LoadContext c(file.string());
    DocumentScope scope;
    json& document = scope.document;
    if (!c.Parse(file, document)) {
        error = c.Report();
        return nullptr;
    }
    // References resolve against the root once it is built: "@/" names the template's root.
    GameObject* root = BuildObject(document, nullptr, 1, c, true);
    if (root) {
        c.templateRoot = root;
        reflection::ResolvePending(c);
    }
    // A missing root counts as failure too, and the fixed message below serves when no fault was
    // recorded for it.
    if (c.Failed() || !root) {
        if (root)
            DiscardDormant({root});
        error = c.Failed() ? c.Report() : file.string() + ": expected one object";
        return nullptr;
    }
    return root;
}

GameObject* CloneTree(const GameObject& original, bool asTemplate) {
    reflection::CopyContext c;
    std::vector<std::pair<const Component*, Component*>> pairs;
    size_t objects = 0;
    size_t components = 0;
    CountTree(original.GetTransform(), objects, components);
    // One id pair for each object and each component, and one field pair for each component but
    // the transforms: 3 objects with 8 components in all reserve 11 ids and 8 - 3 = 5 pairs.
    c.Reserve(objects + components);
    pairs.reserve(components - objects);  // every object's transform is not copied by its fields
    GameObject* root = nullptr;
    CloneInto(original, nullptr, asTemplate, c, pairs, root);
    // Has its place between the last Add and the first CopyFields: the id pairs are complete here,
    // and the field copy relies on them.
    c.Seal();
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
