// Every shipped template placed on its own in an otherwise empty scene loads and runs: the
// dialogs, spawners and level parts test for the managers they talk to instead of assuming them
// (the template fuzzer found a settings fan alone dereferencing the missing dialog settings).

#include <gtest/gtest.h>

#include <fstream>

#include "engine_fixture.h"

namespace {

class LoneTemplateTest : public EngineFixture {
protected:
    LoneTemplateTest() {
        config.assetsDir = FixturesDir().parent_path() / "assets";
        config.scenesDir = TempDir();
    }
};

TEST_F(LoneTemplateTest, EveryShippedTemplateRunsWithoutTheRestOfTheGame) {
    int placed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(config.assetsDir / "templates")) {
        std::string name = entry.path().stem().string();
        std::ofstream(TempDir() / "Lone.json") << R"({"objects": [{"template": ")" << name << R"("}]})";
        LoadScene("Lone");
        RunFrames(90);  // a second and a half: starts, first routines and tweens
        ++placed;
    }
    EXPECT_GE(placed, 10);
}

// The inputs with which the template fuzzer crashed the game, each placed as a template of its own
// next to the shipped ones.
TEST_F(LoneTemplateTest, TemplatesTheFuzzerCrashedTheGameWithNowLoadAndRun) {
    std::filesystem::path assets = TempDir() / "assets";
    std::filesystem::create_directories(assets / "templates");
    for (const auto& entry : std::filesystem::directory_iterator(config.assetsDir)) {
        if (entry.path().filename() != "templates")
            std::filesystem::create_symlink(entry.path(), assets / entry.path().filename());
    }
    for (const auto& entry : std::filesystem::directory_iterator(config.assetsDir / "templates"))
        std::filesystem::create_symlink(entry.path(), assets / "templates" / entry.path().filename());
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FixturesDir() / "fixtures" / "fuzz_finds")) {
        std::string name = "Found" + std::to_string(found++);
        std::filesystem::copy_file(entry.path(), assets / "templates" / (name + ".json"));
    }
    ASSERT_GE(found, 2);
    config.assetsDir = assets;
    Engine::Init(config);
    for (int i = 0; i < found; ++i) {
        std::ofstream(TempDir() / "Lone.json") << R"({"objects": [{"template": "Found)" << i << R"("}]})";
        LoadScene("Lone");
        RunFrames(90);
    }
}

}  // namespace
