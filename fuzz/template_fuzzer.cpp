// Template files: the input is assets/templates/Fuzz.json; a scene places one copy of it, the
// copy awakes and a few frames run.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path assets = [] {
        Fuzz::QuietLog();
        std::filesystem::path mirror = Fuzz::MirrorAssets("templates");
        const char host[] = R"({"objects": [{"template": "Fuzz"}]})";
        Fuzz::WriteFile(Fuzz::Scratch() / "scenes" / "Host.json", reinterpret_cast<const uint8_t*>(host),
                        sizeof host - 1);
        return mirror;
    }();
    Fuzz::WriteFile(assets / "templates" / "Fuzz.json", data, size);
    EngineConfig config = Fuzz::HeadlessConfig(assets);
    config.scenesDir = Fuzz::Scratch() / "scenes";
    Engine::Init(config);
    std::string error;
    if (Engine::LoadSceneNow("Host", error)) {
        for (int frame = 0; frame < 4; ++frame)
            Engine::RunFrame();
    }
    Engine::Shutdown();
    return 0;
}
