#pragma once
/// The project's physics settings: layer names, the 32×32 layer collision matrix and gravity, read
/// from assets/project.json at engine start. A missing file gives the defaults (every layer meets
/// every layer); a broken one is reported in one log line and the defaults stay.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"

class JsonReader;

namespace physics_detail {

class LayerSettings {
public:
    static constexpr int LAYER_COUNT = 32;

    LayerSettings() { Reset(); }
    void Reset();
    /// Reads `file`; false (with the defaults kept where the file was bad) after a logged error.
    bool Load(const std::filesystem::path& file);

    bool Collides(int a, int b) const {
        return a < 0 || a >= LAYER_COUNT || b < 0 || b >= LAYER_COUNT || (_matrix[a] >> b & 1u) != 0;
    }
    void SetCollides(int a, int b, bool collides);
    /// Row a's bit b: whether layers a and b collide.
    const std::array<uint32_t, LAYER_COUNT>& Matrix() const { return _matrix; }
    const std::string& Name(int layer) const;
    int NameToLayer(std::string_view name) const;
    const Vector3& Gravity() const { return _gravity; }

private:
    static void ReadNames(JsonReader& r, const nlohmann::json& doc,
                          std::array<std::string, LAYER_COUNT>& names);
    static void ReadMatrix(JsonReader& r, const nlohmann::json& physics,
                           std::array<uint32_t, LAYER_COUNT>& matrix);

    std::array<uint32_t, LAYER_COUNT> _matrix{};
    std::array<std::string, LAYER_COUNT> _names;
    Vector3 _gravity{0, -9.81f, 0};
};

}  // namespace physics_detail
