/*
 * Checks that faulty animation controllers are turned down with a useful message. Each broken file
 * goes through ControllerLoader::LoadFile, which must return null and fill the error string with
 * the file, the place and the expectation. The last test takes the longer way through a scene
 * load, which must fail with the controller's own message.
 */
#include <gtest/gtest.h>

#include "engine/animation/controller_loader.h"
#include "engine_fixture.h"
#include "platform/animation.h"

namespace {

struct BrokenCase {
    const char* file;
    const char* where;     // JSON path in the error line
    const char* expected;  // what the line says was expected
};

void PrintTo(const BrokenCase& c, std::ostream* out) {
    *out << c.file;
}

class ControllerAssetTest : public EngineFixture {};

class BrokenControllerTest : public EngineFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenControllerTest, IsRejectedWithFilePathAndExpectation) {
    std::filesystem::path file = FixturesDir() / "fixtures" / "animation" / GetParam().file;
    std::string error;
    EXPECT_EQ(ControllerLoader::LoadFile(file, error), nullptr);
    // Looks for fragments instead of the full message, so rewording the rest of the line does not
    // break the test.
    EXPECT_NE(error.find(GetParam().file), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().where), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// Every row breaks one rule. The last has no JSON path to report, since text that does not parse
// has no structure, so the file name doubles as the place.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenControllerTest,
    ::testing::Values(
        BrokenCase{"unknown_event.json", "/clips/0/events/0/function", "component entry point"},
        BrokenCase{"unknown_parameter.json", "/transitions/0/conditions/0/parameter",
                   "no parameter \"Jump\""},
        BrokenCase{"keys_out_of_order.json", "/clips/0/bones/0/rotation/1", "ascending"},
        BrokenCase{"unknown_clip.json", "/states/0/clip", "no clip \"B\""},
        BrokenCase{"float_with_bool_mode.json", "/transitions/0/conditions/0/mode", "\"greater\""},
        BrokenCase{"transition_never_ends.json", "/transitions/0", "\"conditions\" or an \"exitTime\""},
        BrokenCase{"misspelt_field.json", "/clips/0/lenght", "one of the fields"},
        BrokenCase{"not_json.json", "not_json.json", "valid JSON"}),
    [](const auto& testCase) {
        // Test names may not contain a dot, so the extension is cut off: "unknown_event.json"
        // becomes "unknown_event".
        std::string name = testCase.param.file;
        return name.substr(0, name.find('.'));
    });

TEST_F(ControllerAssetTest, MissingControllerFileIsAnErrorNotACrash) {
    std::string error;
    auto missing =
        ControllerLoader::LoadFile(FixturesDir() / "fixtures" / "animation" / "Nowhere.json", error);
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(error.find("Nowhere.json"), std::string::npos) << error;
}

TEST_F(ControllerAssetTest, SceneWithABrokenControllerFailsToLoadWithTheControllersFault) {
    std::string error;
    EXPECT_FALSE(Engine::LoadSceneNow("BrokenAnimatedFigure", error));
    EXPECT_NE(error.find("TestBrokenEvent.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/clips/0/events/0/function"), std::string::npos) << error;
    // The message must quote the unknown function name exactly as the controller file spells it.
    EXPECT_NE(error.find("\"Atack\""), std::string::npos) << error;
}

}  // namespace
