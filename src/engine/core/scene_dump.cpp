/*
 * Builds one JSON document from the world's object list and returns it as text or writes it to a
 * file. Each object becomes one flat entry, so the hierarchy shows only in its path, and objects
 * being destroyed are left out. The ordered JSON type keeps members in the order they are assigned
 * here.
 */
#include "engine/core/scene_dump.h"

#include <fstream>

#include "engine/core/reflection_context.h"
#include "engine/core/world.h"

namespace {
// Walks from the object up to its root, putting each name in front: "Hand" under "Arm" gives
// "/Hand", then "/Arm/Hand".
std::string PathOf(const GameObject& object) {
    std::string path;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        path = "/" + t->GetGameObject().Name() + path;
    return path;
}

nlohmann::ordered_json DumpObject(const GameObject& object) {
    nlohmann::ordered_json o;
    o["name"] = object.Name();
    o["path"] = PathOf(object);
    o["tag"] = object.Tag();
    o["layer"] = object.Layer();
    o["active"] = object.ActiveInHierarchy();
    o["activeSelf"] = object.ActiveSelf();
    Vector3 p = object.GetTransform().Position();
    o["position"] = {p.x, p.y, p.z};
    Vector3 e = object.GetTransform().EulerAngles();
    o["rotation"] = {e.x, e.y, e.z};
    nlohmann::ordered_json components = nlohmann::ordered_json::array();
    // Starts at 1 because place 0 holds the transform, whose pose is written above.
    for (size_t i = 1; i < object.Components().size(); ++i) {
        const Component& c = *object.Components()[i];
        reflection::DumpWriter writer;
        reflection::DumpFields(writer, static_cast<const Component*>(&c), c.GetType().fields);
        nlohmann::ordered_json entry;
        entry["type"] = c.GetType().name;
        entry["enabled"] = c.IsEnabled();
        entry["fields"] = writer.Take();
        components.push_back(std::move(entry));
    }
    o["components"] = std::move(components);
    return o;
}
}  // namespace

namespace SceneDump {
std::string ToJson() {
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (GameObject* object : World::Objects()) {
        if (object && !object->IsDestroying())
            objects.push_back(DumpObject(*object));
    }
    nlohmann::ordered_json root;
    root["objects"] = std::move(objects);
    return root.dump(2);
}

bool WriteFile(const std::filesystem::path& file, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    out << ToJson() << "\n";
    return static_cast<bool>(out);
}
}  // namespace SceneDump
