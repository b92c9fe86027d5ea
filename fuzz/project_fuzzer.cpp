// The project file (layer names, collision matrix, gravity): whatever it holds, the settings that
// come out are a symmetric matrix and finite gravity.
#include <cmath>

#include "engine/physics/layer_settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Fuzz::QuietLog(), true);
    (void)quiet;
    std::filesystem::path file = Fuzz::Scratch() / "project.json";
    Fuzz::WriteFile(file, data, size);
    physics_detail::LayerSettings settings;
    settings.Load(file);
    constexpr int n = physics_detail::LayerSettings::LAYER_COUNT;
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            if (settings.Collides(a, b) != settings.Collides(b, a))
                __builtin_trap();
        }
        settings.NameToLayer(settings.Name(a));
    }
    const Vector3& g = settings.Gravity();
    if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z))
        __builtin_trap();
    return 0;
}
