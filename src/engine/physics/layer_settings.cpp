#include "engine/physics/layer_settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace physics_detail {
namespace {

const std::string EMPTY_NAME;

// Reports the first problem of the file in one line: "<file>: <json path>: expected ...".
bool Fail(const std::filesystem::path& file, const std::string& where, const std::string& expected) {
    Log::Error(file.string() + ": " + where + ": expected " + expected + "; physics keeps its defaults");
    return false;
}

}  // namespace

void LayerSettings::Reset() {
    _matrix.fill(0xFFFFFFFFu);
    for (auto& name : _names)
        name.clear();
    _names[0] = "Default";
    _gravity = {0, -9.81f, 0};
}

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
    std::ifstream in(file);
    if (!in)
        return true;  // no project file: the defaults
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return Fail(file, "/", "a JSON object");

    std::array<std::string, LAYER_COUNT> names = _names;
    if (auto it = doc.find("layers"); it != doc.end()) {
        if (!it->is_array() || it->size() > LAYER_COUNT)
            return Fail(file, "/layers", "an array of at most 32 names");
        for (size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_string())
                return Fail(file, "/layers/" + std::to_string(i), "a layer name (string)");
            names[i] = (*it)[i].get<std::string>();
        }
    }

    std::array<uint32_t, LAYER_COUNT> matrix = _matrix;
    Vector3 gravity = _gravity;
    if (auto physics = doc.find("physics"); physics != doc.end()) {
        if (!physics->is_object())
            return Fail(file, "/physics", "an object");
        for (auto member = physics->begin(); member != physics->end(); ++member) {
            const std::string& key = member.key();
            const nlohmann::json& value = member.value();
            if (key == "gravity") {
                if (!value.is_array() || value.size() != 3 || !value[0].is_number() ||
                    !value[1].is_number() || !value[2].is_number()) {
                    return Fail(file, "/physics/gravity", "[x, y, z] numbers");
                }
                gravity = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
            } else if (key == "collisionMatrix") {
                if (!value.is_array() || value.size() != LAYER_COUNT) {
                    return Fail(file, "/physics/collisionMatrix", "32 rows, one per layer");
                }
                for (int row = 0; row < LAYER_COUNT; ++row) {
                    const nlohmann::json& line = value[row];
                    std::string where = "/physics/collisionMatrix/" + std::to_string(row);
                    if (!line.is_string() || line.get_ref<const std::string&>().size() != LAYER_COUNT) {
                        return Fail(file, where, "a string of 32 '0'/'1' (column j = layer j)");
                    }
                    const std::string& bits = line.get_ref<const std::string&>();
                    uint32_t mask = 0;
                    for (int col = 0; col < LAYER_COUNT; ++col) {
                        if (bits[col] == '1') {
                            mask |= 1u << col;
                        } else if (bits[col] != '0') {
                            return Fail(file, where, "only '0' and '1'");
                        }
                    }
                    matrix[row] = mask;
                }
                // A pair meets only if both rows allow it, so an asymmetric file cannot give one-sided
                // contacts.
                for (int a = 0; a < LAYER_COUNT; ++a) {
                    for (int b = 0; b < LAYER_COUNT; ++b) {
                        if (!(matrix[b] >> a & 1u))
                            matrix[a] &= ~(1u << b);
                    }
                }
            } else {
                return Fail(file, "/physics/" + key, "one of \"gravity\", \"collisionMatrix\"");
            }
        }
    }
    _names = names;
    _matrix = matrix;
    _gravity = gravity;
    return true;
}

}  // namespace physics_detail
