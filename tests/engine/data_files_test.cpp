// Bad data files of every kind fail the same way: one line with the file, the JSON path and what
// was expected, and nothing half-built left behind. Numbers a double or a float cannot hold,
// integers out of range and runaway nesting are faults like any other, never a crash.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/animation/controller_loader.h"
#include "engine/core/asset_registry.h"
#include "engine/core/json_reader.h"
#include "engine/core/log_capture.h"
#include "engine/core/scene_loader.h"
#include "engine/core/world.h"
#include "engine/input/input_script.h"
#include "engine/physics/layer_settings.h"
#include "engine_fixture.h"
#include "platform/rendering.h"
#include "probe_components.h"

namespace {

// Writes broken data files into a temporary folder, reads each through the loader for its kind and
// compares the error text. ErrorOf hides the differences between the loaders, so one table of
// cases covers scenes, templates, materials, controllers, input scripts and project settings. The
// remaining tests probe the two depth limits from both sides: 256 levels of JSON nesting for the
// parser and 100 nested objects for a tree. The paths expected in the table depend on both limits,
// so changing either means working those numbers out again.
enum class Kind { Scene, Template, Material, Controller, InputScript, Project };

// The expected text only has to occur somewhere in the error, so it may stop early, as "expected a
// whole number from" does. It says Bad.json without the number that the file on disk carries; the
// table test puts that in.
struct BadFile {
    const char* what;
    Kind kind;
    std::string text;
    std::string expected;  // the file's own name, its JSON path and what was expected
};

// `levels` objects, each the only child of the one before.
std::string NestedChildren(int levels) {
    // The count is of wrappers, and the innermost {} is one object more: 2 levels give a tree 3
    // objects deep, and 99 give one exactly 100 deep.
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += R"({"name": "N", "children": [)";
    text += "{}";
    for (int i = 0; i < levels; ++i)
        text += "]}";
    return text;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A deep JSON path shows ten segments at each end.
const std::string FIVE_CHILDREN = Repeat("/children/0", 5);

class DataFilesTest : public EngineFixture {
protected:
    // Templates and materials are loaded by name alone, so the assets folder has to be the one
    // that Write fills.
    DataFilesTest() { config.assetsDir = TempDir(); }

    std::filesystem::path Write(const std::string& folder, const std::string& name, const std::string& text) {
        std::filesystem::create_directories(TempDir() / folder);
        std::filesystem::path file = TempDir() / folder / name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a loader opens the file. An existing file of that name is replaced, as
        // happens with project.json.
        std::ofstream(file) << text;
        return file;
    }

    // Reads `text` as a file of `kind` through the engine's own loader; returns its error. Each
    // read gets a file of its own, as loaded assets are kept by name.
    std::string ErrorOf(Kind kind, const std::string& text) {
        std::string name = "Bad" + std::to_string(++_files);
        std::string error;
        std::vector<GameObject*> roots;
        // Loaders report failure in different ways, with false or with null, and each branch
        // checks its own. The text ends up in `error` in every case, which is all the caller
        // compares.
        switch (kind) {
            case Kind::Scene:
                EXPECT_FALSE(SceneLoader::ReadScene(Write("scenes", name + ".json", text), roots, error));
                break;
            case Kind::Template:
                Write("templates", name + ".json", text);
                EXPECT_EQ(AssetRegistry::LoadTemplate(name, error), nullptr);
                break;
            case Kind::Material:
                Write("materials", name + ".json", text);
                EXPECT_EQ(AssetRegistry::Load(Material::ASSET_KIND, name, error), nullptr);
                break;
            case Kind::Controller:
                EXPECT_EQ(ControllerLoader::LoadFile(Write("animation", name + ".json", text), error),
                          nullptr);
                break;
            case Kind::InputScript: {
                InputScript script;
                EXPECT_FALSE(script.Load(Write("scripts", name + ".json", text), error));
                break;
            }
            case Kind::Project: {
                // Load takes no error argument here, so the message is read from the log. Clearing
                // first keeps a line from an earlier case from being taken for this one.
                LogCapture::Clear();
                physics_detail::LayerSettings settings;
                // The folder "." puts the file directly into the temporary folder, where
                // project.json keeps its fixed name.
                EXPECT_FALSE(settings.Load(Write(".", "project.json", text)));
                EXPECT_EQ(settings.Gravity(), Vector3(0, -9.81f, 0)) << "the defaults stay";
                // Without any log line the result is empty, so the caller's search fails with a
                // readable message instead of reading the last element of an empty list.
                error = LogCapture::Lines().empty() ? "" : LogCapture::Lines().back();
                break;
            }
        }
        return error;
    }

private:
    // Starts at 0 for each test, as GoogleTest builds a new fixture object every time, and is
    // raised before use. Project cases use up a number as well, which keeps the names in step with
    // the table rows.
    int _files = 0;
};

TEST_F(DataFilesTest, EveryKindOfBadFileNamesItsFileTheJsonPathAndWhatWasExpected) {
    // The hidden counts follow from the limits, with 20 path segments shown. A container at n
    // segments is JSON level n + 1, so the first refused level, 257, has 256 segments and hides
    // 236. In a scene the nth nested object lies at 2n segments, so the 101st has 202 and hides
    // 182. A template's root has no segments, so its 101st object has 200 and hides 180.
    const BadFile cases[] = {
        {"a lone number too large for a double", Kind::Scene, "1e400",
         "scenes/Bad.json: /: expected a number within the range of a double"},
        {"an overflowing vector component", Kind::Scene, R"({"objects": [{"position": [0, 1e400, 0]}]})",
         "scenes/Bad.json: /objects/0/position/1: expected a number within the range of a double"},
        {"a float field beyond a float", Kind::Scene,
         R"({"objects": [{"components": [{"type": "Rigidbody", "_mass": -1e39}]}]})",
         "scenes/Bad.json: /objects/0/components/0/_mass: expected a number within the range of a float"},
        {"an angle beyond a float", Kind::Scene, R"({"objects": [{"rotation": [0, 1e39, 0]}]})",
         "scenes/Bad.json: /objects/0/rotation/1: expected a number within the range of a float"},
        {"an integer that would wrap to -1", Kind::Scene,
         R"({"objects": [{"components": [{"type": "HookProbe", "value": 18446744073709551615}]}]})",
         "scenes/Bad.json: /objects/0/components/0/value: expected a whole number from -2147483648 to "
         "2147483647"},
        {"an integer one past the largest int", Kind::Scene,
         R"({"objects": [{"components": [{"type": "HookProbe", "value": 2147483648}]}]})",
         "scenes/Bad.json: /objects/0/components/0/value: expected a whole number from"},
        {"an integer one below the smallest int", Kind::Scene, R"({"objects": [{"layer": -2147483649}]})",
         "scenes/Bad.json: /objects/0/layer: expected a whole number from"},
        {"children nested past what the parser allows", Kind::Scene,
         R"({"objects": [)" + NestedChildren(40000) + "]}",
         "scenes/Bad.json: /objects/0" + Repeat("/children/0", 4) + "/...(236 more)..." + FIVE_CHILDREN +
             ": expected at most 256 levels of nested objects and arrays"},
        {"children nested past the deepest tree", Kind::Scene,
         R"({"objects": [)" + NestedChildren(110) + "]}",
         "scenes/Bad.json: /objects/0" + Repeat("/children/0", 4) + "/...(182 more)..." + FIVE_CHILDREN +
             ": expected objects nested at most 100 deep"},
        {"a template with an overflowing number", Kind::Template, R"({"name": "T", "scale": [1e400, 1, 1]})",
         "templates/Bad.json: /scale/0: expected a number within the range of a double"},
        {"a template nested too deep", Kind::Template, NestedChildren(101),
         "templates/Bad.json: " + FIVE_CHILDREN + "/...(180 more)..." + FIVE_CHILDREN +
             ": expected objects nested at most 100 deep"},
        {"a material colour too large for a double", Kind::Material, R"({"color": [1, 1e400, 0]})",
         "materials/Bad.json: /color/1: expected a number within the range of a double"},
        {"a material float beyond a float", Kind::Material, R"({"floats": {"_HeightFogEnd": 1e39}})",
         "materials/Bad.json: /floats/_HeightFogEnd: expected a number within the range of a float"},
        {"a material with an unknown field", Kind::Material, R"({"colour": "#ffffff"})",
         "materials/Bad.json: /colour: unknown field \"colour\"; expected one of the fields color"},
        {"a controller clip longer than a float", Kind::Controller,
         R"({"clips": [{"name": "A", "duration": 1e39}], "states": [{"name": "S", "clip": "A"}]})",
         "animation/Bad.json: /clips/0/duration: expected a number within the range of a float"},
        {"an input script time too large for a double", Kind::InputScript,
         R"([{"t": 1e400, "release": true}])",
         "scripts/Bad.json: /0/t: expected a number within the range of a double"},
        {"an input script stick beyond a float", Kind::InputScript, R"([{"t": 1, "stick": [1e39, 0]}])",
         "scripts/Bad.json: /0/stick/0: expected a number within the range of a float"},
        {"project gravity beyond a float", Kind::Project, R"({"physics": {"gravity": [0, -1e39, 0]}})",
         "project.json: /physics/gravity/1: expected a number within the range of a float"},
        {"project settings too large for a double", Kind::Project,
         R"({"physics": {"gravity": [0, 1e400, 0]}})",
         "project.json: /physics/gravity/1: expected a number within the range of a double"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const BadFile& c = cases[i];
        std::string error = ErrorOf(c.kind, c.text);
        // Each file is named after its place in the table: Bad1.json, Bad2.json, ...
        std::string expected = c.expected;
        // The 9 is the length of "/Bad.json". For the first row "scenes/Bad.json" becomes
        // "scenes/Bad1.json"; project rows do not contain the name and stay as they are.
        if (size_t at = expected.find("/Bad.json"); at != std::string::npos)
            expected.replace(at, 9, "/Bad" + std::to_string(i + 1) + ".json");
        EXPECT_NE(error.find(expected), std::string::npos) << c.what << ": got \"" << error << "\"";
    }
    World::Compact();
    EXPECT_TRUE(World::Objects().empty()) << "a failed read leaves nothing behind";
}

// Nesting right at the limit parses; one more level fails with its path, however the levels are
// made (arrays, objects, a mix) and wherever the deepest one sits.
TEST(JsonNestingTest, TheDeepestAllowedNestingParsesAndOneMoreIsRefusedAtItsPath) {
    // The outer array always adds a level to those asked for. With objects, even steps open an
    // object and odd ones an array, so nested(2, true, "") gives [{"k":[1]}], which is 3 levels
    // deep.
    auto nested = [](int levels, bool objects, const std::string& before) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            bool object = objects && i % 2 == 0;
            open += object ? R"({"k":)" : "[";
            // Each closer goes in front of the earlier ones, so that they come out in the reverse
            // order of the openers.
            close = (object ? "}" : "]") + close;
        }
        return "[" + before + open + "1" + close + "]";
    };
    for (bool objects : {false, true}) {
        // The shallow items open and close levels of their own before the deep one. A depth count
        // that did not go down again on closing would refuse the text that should just fit.
        for (const std::string& before : {std::string(), std::string(R"(0, {"a": [2]}, )")}) {
            std::string what = std::string(objects ? "objects and arrays" : "arrays") +
                               (before.empty() ? "" : " after shallow items");
            JsonReader fits("fits.json");
            nlohmann::json doc;
            // 255 levels inside the outer array make exactly 256, the most allowed; the second
            // reader below gets 257.
            EXPECT_TRUE(fits.ParseText(nested(JsonReader::MAX_DEPTH - 1, objects, before), doc)) << what;
            JsonReader deep("deep.json");
            EXPECT_FALSE(deep.ParseText(nested(JsonReader::MAX_DEPTH, objects, before), doc)) << what;
            EXPECT_NE(deep.FirstError().find("expected at most 256 levels of nested objects and arrays"),
                      std::string::npos)
                << what << ": " << deep.FirstError();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the file name and a path.
            EXPECT_EQ(deep.FirstError().rfind("deep.json: /", 0), 0u) << what << ": " << deep.FirstError();
        }
    }
}

TEST_F(DataFilesTest, TreesUpToTheDeepestAllowedLoadAndTemplatesCountTowardsTheDepth) {
    std::vector<GameObject*> roots;
    std::string error;
    ASSERT_TRUE(SceneLoader::ReadScene(
        Write("scenes", "Deep.json", R"({"objects": [)" + NestedChildren(99) + "]}"), roots, error))
        << error;
    // A successful read hands its roots to the caller, so the test has to get rid of them itself.
    SceneLoader::DiscardDormant(roots);

    // A template 60 objects deep fits on its own, but not placed 50 objects down a scene's tree.
    Write("templates", "Tall.json", NestedChildren(59));
    ASSERT_NE(AssetRegistry::LoadTemplate("Tall", error), nullptr) << error;
    std::string placed = NestedChildren(49);
    // The only {} in the text is the innermost object, which becomes the placed template. With 49
    // objects above it and the template's 60, the tree is at least 109 deep, although each part
    // fits by itself.
    placed.replace(placed.find("{}"), 2, R"({"template": "Tall"})");
    // The list still holds the discarded roots, so it is emptied before the next read.
    roots.clear();
    EXPECT_FALSE(SceneLoader::ReadScene(Write("scenes", "Placed.json", R"({"objects": [)" + placed + "]}"),
                                        roots, error));
    EXPECT_NE(error.find("/template: expected objects nested at most 100 deep, with the template's tree"),
              std::string::npos)
        << error;
}

}  // namespace
