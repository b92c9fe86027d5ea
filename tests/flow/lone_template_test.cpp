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

}  // namespace
