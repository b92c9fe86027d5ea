// Material files: the input is assets/materials/Fuzz.json, read by the render assets' loader.
#include "engine/render/render_assets.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader reads the file anew on every call, so one engine serves every input.
    static const std::filesystem::path assets = [] {
        Fuzz::QuietLog();
        std::filesystem::path mirror = Fuzz::MirrorAssets("materials");
        Engine::Init(Fuzz::HeadlessConfig(mirror));
        return mirror;
    }();
    Fuzz::WriteFile(assets / "materials" / "Fuzz.json", data, size);
    std::string error;
    std::shared_ptr<void> material = RenderAssets::LoadMaterial("Fuzz", error);
    if (!material && error.empty())
        __builtin_trap();  // a refused material always says why
    return 0;
}
