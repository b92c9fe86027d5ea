// Material files: the input is assets/materials/Fuzz.json, read by the render assets' loader.
#include "engine/render/render_assets.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path assets = (Fuzz::QuietLog(), Fuzz::MirrorAssets("materials"));
    Fuzz::WriteFile(assets / "materials" / "Fuzz.json", data, size);
    Engine::Init(Fuzz::HeadlessConfig(assets));
    std::string error;
    std::shared_ptr<void> material = RenderAssets::LoadMaterial("Fuzz", error);
    if (!material && error.empty())
        __builtin_trap();  // a refused material always says why
    Engine::Shutdown();
    return 0;
}
