// Scene files: the input is read as assets/scenes/Fuzz.json by the real loader, next to the shipped
// templates, materials and controllers; a scene that loads then runs a few frames.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path assets = (Fuzz::QuietLog(), Fuzz::MirrorAssets("scenes"));
    Fuzz::WriteFile(assets / "scenes" / "Fuzz.json", data, size);
    Engine::Init(Fuzz::HeadlessConfig(assets));
    std::string error;
    if (Engine::LoadSceneNow("Fuzz", error)) {
        for (int frame = 0; frame < 4; ++frame)
            Engine::RunFrame();
    }
    Engine::Shutdown();
    return 0;
}
