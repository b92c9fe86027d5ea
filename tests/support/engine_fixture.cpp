/*
 * Starts a fresh engine before each test and shuts it down afterwards, so no test sees another's
 * scene. SetUp fills in only the settings a test's constructor left at their defaults. Tests then
 * load scenes and step frames by hand on the virtual clock.
 */
#include "engine_fixture.h"

#include <unistd.h>

#include "engine/core/asset_registry.h"
#include "engine/core/world.h"

std::filesystem::path FixturesDir() {
    return LK_TEST_FIXTURES_DIR;
}

void EngineFixture::SetUp() {
    if (config.assetsDir == "assets")
        config.assetsDir = FixturesDir() / "fixtures" / "assets";
    if (config.virtualFrameTime == 0)
        config.virtualFrameTime = 1.0f / 60.0f;
    Engine::Init(config);
}

void EngineFixture::TearDown() {
    Engine::Shutdown();
    // The folder is removed after shutdown, and a failed removal does not fail the test.
    if (!_tempDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_tempDir, ignored);
    }
}

void EngineFixture::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        Engine::RunFrame();
}

void EngineFixture::RunSeconds(double seconds) {
    // The small margin absorbs rounding in the summed frame times, which could otherwise cost an
    // extra frame.
    double end = Time::GameTime() + seconds - 1e-9;
    while (Time::GameTime() < end)
        Engine::RunFrame();
}

void EngineFixture::LoadScene(const std::string& name) {
    std::string error;
    ASSERT_TRUE(Engine::LoadSceneNow(name, error)) << error;
}

GameObject* EngineFixture::NewObject(const std::string& name, Transform* parent) {
    return GameObject::Create(name, parent);
}

std::filesystem::path EngineFixture::TempDir() {
    // Made on first use; if mkdtemp fails, the path stays empty.
    if (_tempDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ledgekick-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (made)
            _tempDir = made;
    }
    return _tempDir;
}

GameObject* EngineFixture::Copy(const std::string& templateName, Transform* parent) {
    std::string error;
    GameObject* source = AssetRegistry::LoadTemplate(templateName, error);
    EXPECT_NE(source, nullptr) << error;
    return source ? Instantiate(*source, parent) : nullptr;
}

GameObject* Named(const std::string& name) {
    for (GameObject* object : World::Objects()) {
        // The list can hold null entries, so each is checked first.
        if (object && object->Name() == name)
            return object;
    }
    return nullptr;
}
