/*
 * Keeps layer names, collision masks and gravity, and fills them from a JSON file all or nothing.
 * Load first resets to the defaults, then lets ReadNames and ReadMatrix fill local copies, and
 * assigns these to the members only if the reader has recorded no failure. The helpers share that
 * reader: each Push has its Pop, and a recorded failure stops the steps that follow.
 */
#include "engine/physics/layer_settings.h"

#include "engine/core/json_reader.h"
#include "platform/log.h"

namespace physics_detail {
namespace {
const std::string EMPTY_NAME;
}  // namespace

void LayerSettings::Reset() {
    _matrix.fill(0xFFFFFFFFu);
    for (auto& name : _names)
        name.clear();
    _names[0] = "Default";
    _gravity = {0, -9.81f, 0};
}

// Writes the bit in both rows, which keeps the matrix symmetric and lets Collides look at row a
// alone. For a = 1 and b = 3, row 1 changes bit 3 (0x8) and row 3 changes bit 1 (0x2).
// Out-of-range layers are ignored here, while Collides answers true for them.
void LayerSettings::SetCollides(int a, int b, bool collides) {
    if (a < 0 || a >= LAYER_COUNT || b < 0 || b >= LAYER_COUNT)
        return;
    if (collides) {
        _matrix[a] |= 1u << b;
        _matrix[b] |= 1u << a;
    } else {
        _matrix[a] &= ~(1u << b);
        _matrix[b] &= ~(1u << a);
    }
}

const std::string& LayerSettings::Name(int layer) const {
    return layer >= 0 && layer < LAYER_COUNT ? _names[layer] : EMPTY_NAME;
}

int LayerSettings::NameToLayer(std::string_view name) const {
    // Unnamed layers hold empty strings, so an empty query would otherwise match the first of
    // them. For duplicate names the lowest index wins.
    if (name.empty())
        return -1;
    for (int i = 0; i < LAYER_COUNT; ++i) {
        if (_names[i] == name)
            return i;
    }
    return -1;
}

bool LayerSettings::Load(const std::filesystem::path& file) {
    Reset();
    if (!std::filesystem::exists(file))
        return true;  // no project file: the defaults
    JsonReader r(file.string());
    nlohmann::json doc;
    // The copies start as the defaults, so whatever the file leaves out keeps its default value.
    std::array<std::string, LAYER_COUNT> names = _names;
    std::array<uint32_t, LAYER_COUNT> matrix = _matrix;
    Vector3 gravity = _gravity;
    // The project file is shared by the engine's facilities: physics reads "layers" and "physics".
    if (r.Parse(file, doc) && !doc.is_object())
        r.Fail("expected a JSON object");
    if (!r.Failed()) {
        ReadNames(r, doc, names);
        if (auto physics = doc.find("physics"); !r.Failed() && physics != doc.end()) {
            r.Push("physics");
            if (r.ExpectObject(*physics, {"gravity", "collisionMatrix"})) {
                if (auto it = physics->find("gravity"); it != physics->end()) {
                    r.Push("gravity");
                    // Fills three floats from x onwards, which relies on Vector3 storing x, y and
                    // z next to each other.
                    r.ReadFloats(*it, &gravity.x, 3, "expected [x, y, z] numbers");
                    r.Pop();
                }
                ReadMatrix(r, *physics, matrix);
            }
            r.Pop();
        }
    }
    if (r.Failed()) {
        // One line for the first fault, as every data file reports it.
        Log::Error(r.FirstError() + "; physics keeps its defaults");
        return false;
    }
    _names = names;
    _matrix = matrix;
    _gravity = gravity;
    return true;
}

void LayerSettings::ReadNames(JsonReader& r, const nlohmann::json& doc,
                              std::array<std::string, LAYER_COUNT>& names) {
    auto it = doc.find("layers");
    if (it == doc.end())
        return;
    r.Push("layers");
    if (!it->is_array() || it->size() > LAYER_COUNT) {
        r.Fail("expected an array of at most 32 names");
    } else {
        // A shorter array leaves the remaining names as they were; an entry 0 replaces "Default".
        for (size_t i = 0; i < it->size() && !r.Failed(); ++i) {
            r.Push(i);
            r.Read((*it)[i], names[i]);
            r.Pop();
        }
    }
    r.Pop();
}

void LayerSettings::ReadMatrix(JsonReader& r, const nlohmann::json& physics,
                               std::array<uint32_t, LAYER_COUNT>& matrix) {
    auto value = physics.find("collisionMatrix");
    if (value == physics.end())
        return;
    r.Push("collisionMatrix");
    if (!value->is_array() || value->size() != LAYER_COUNT)
        r.Fail("expected 32 rows, one per layer");
    // The Failed() test also guards the indexing: after a wrong row count the loop ends before its
    // first pass.
    for (int row = 0; row < LAYER_COUNT && !r.Failed(); ++row) {
        const nlohmann::json& line = (*value)[row];
        r.Push(static_cast<size_t>(row));
        if (!line.is_string() || line.get_ref<const std::string&>().size() != LAYER_COUNT) {
            r.Fail("expected a string of 32 '0'/'1' (column j = layer j)");
        } else {
            const std::string& bits = line.get_ref<const std::string&>();
            uint32_t mask = 0;
            // The leftmost character is the lowest bit: a row of "101" followed by 29 zeros gives
            // mask 5.
            for (int col = 0; col < LAYER_COUNT; ++col) {
                if (bits[col] == '1') {
                    mask |= 1u << col;
                } else if (bits[col] != '0') {
                    r.Fail("expected only '0' and '1'");
                    break;
                }
            }
            matrix[row] = mask;
        }
        r.Pop();
    }
    r.Pop();
    // A pair meets only if both rows allow it, so an asymmetric file cannot give one-sided contacts.
    for (int a = 0; a < LAYER_COUNT; ++a) {
        // Clearing in place is safe in this order, because a bit is cleared only where its mirror
        // is already 0. If row 2 allows 5 but row 5 refuses 2, row 2 loses bit 5.
        for (int b = 0; b < LAYER_COUNT; ++b) {
            if (!(matrix[b] >> a & 1u))
                matrix[a] &= ~(1u << b);
        }
    }
}

}  // namespace physics_detail
