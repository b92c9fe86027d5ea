#pragma once
/// The engine side of reflection: the state of one file being read, of one copy, and the dump writer.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/json_reader.h"
#include "platform/reflection.h"

namespace reflection {

struct PendingRef {
    RefBase* ref;
    std::string path;  // after the '@'
    Object* (*match)(GameObject& object, Component* named);
    GameObject* holder;
    std::string where;
};

/// One scene or template file being read: the reader (file, JSON path, faults) and what the read
/// collects on the way.
class LoadContext : public JsonReader {
public:
    explicit LoadContext(std::string fileName) : JsonReader(std::move(fileName)) {}

    std::vector<PendingRef> pending;
    GameObject* currentObject = nullptr;
    GameObject* templateRoot = nullptr;  // set while reading a template file: "@/" is its root
    std::vector<GameObject*> roots;      // the file's root objects, for "@/Name/..." paths
};

/// Maps each original object, transform and component of a copied tree to its copy.
class CopyContext {
public:
    /// Makes room for `entries` Adds.
    void Reserve(size_t entries) { _map.reserve(entries); }
    /// Records the copy of an original; every Add comes before Seal.
    void Add(ObjectId original, ObjectId copy) { _map.emplace_back(original, copy); }
    /// Readies the look-ups once the whole tree is copied.
    void Seal() {
        std::sort(_map.begin(), _map.end(),
                  [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
    }
    /// The copy of an original in the tree; anything else, a stale reference included, as it was.
    ObjectId Remap(ObjectId original) const {
        auto it =
            std::lower_bound(_map.begin(), _map.end(), original.index,
                             [](const auto& entry, uint32_t index) { return entry.first.index < index; });
        // The generation must match too: a reference to an object destroyed since may name a slot
        // that an object of the tree now holds.
        return it != _map.end() && it->first == original ? it->second : original;
    }

private:
    // By handle slot of the original: one sorted array instead of a hash node per entry, as a tree
    // of a few hundred objects and components is copied many times while a level is set up.
    std::vector<std::pair<ObjectId, ObjectId>> _map;
};

/// Builds JSON values for the scene dump.
class DumpWriter {
public:
    DumpWriter();
    void Value(nlohmann::ordered_json value);
    void Begin(nlohmann::ordered_json container);
    void End();
    void SetKey(std::string_view key) { _key = key; }
    nlohmann::ordered_json Take();

private:
    std::vector<nlohmann::ordered_json> _stack;
    std::vector<std::string> _keys;
    std::string _key;
};

/// Leaf readers at the context's JSON path; on a mismatch they record "expected ..." and return false.
bool Read(const nlohmann::json& j, bool& v, LoadContext& c);
bool Read(const nlohmann::json& j, int& v, LoadContext& c);
bool Read(const nlohmann::json& j, std::string& v, LoadContext& c);
bool Read(const nlohmann::json& j, Vector3& v, LoadContext& c);
bool Read(const nlohmann::json& j, Quaternion& v, LoadContext& c);

/// A configured value of any type, by its ValueType.
bool ReadValue(const ValueType& type, const nlohmann::json& j, void* value, LoadContext& c);
void CopyValue(const ValueType& type, const void* source, void* copy, CopyContext& c);
void DumpValue(const ValueType& type, DumpWriter& w, const void* value);

/// The fields of a component or struct: every member of the object must be a field ("type" and
/// "enabled" belong to the component entry).
bool ReadFields(const nlohmann::json& j, void* owner, const std::vector<FieldInfo>& fields, LoadContext& c);
void CopyFields(const void* source, void* copy, const std::vector<FieldInfo>& fields, CopyContext& c);
void DumpFields(DumpWriter& w, const void* owner, const std::vector<FieldInfo>& fields);

/// Resolves every queued "@..." reference against the built tree; failures become errors.
void ResolvePending(LoadContext& context);

}  // namespace reflection
