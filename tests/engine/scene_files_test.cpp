/*
 * Tests what the scene loader makes of good and bad files. The bad texts are written to Bad.json
 * and read directly, and the error must name the file, the JSON path of the fault and what was
 * expected there. The other tests load scenes through the engine, to check that a failed load
 * leaves the running scene alone and that template instances get their overrides and resolve their
 * references.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/scene_loader.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "probe_components.h"

namespace {

class SceneFilesTest : public EngineFixture {
protected:
    // Requires the read to fail and returns its error text. A read that succeeds is recorded as a
    // test failure but does not stop the test, so the remaining cases still run.
    std::string ReadError(const std::string& text) {
        std::filesystem::path file = TempDir() / "Bad.json";
        // The unnamed stream closes at the end of this statement, so the whole text is on disk
        // before ReadScene opens the file. Each call overwrites the text of the one before.
        std::ofstream(file) << text;
        std::vector<GameObject*> roots;
        std::string error;
        EXPECT_FALSE(SceneLoader::ReadScene(file, roots, error));
        return error;
    }
};

struct BadScene {
    const char* what;
    const char* text;
    // A piece of the error that may stand anywhere in it, so a case can leave out the rest of a
    // long message.
    const char* expected;
};

// Paths count from 0: /objects/0/components/0/valu is the member "valu" in the first component of
// the first object. A vector of the wrong length is reported at the vector, a bad element at its
// own index, as in /position/1. 1e39 is a fine double but lies past the largest float, about
// 3.4e38. In the last case eleven empty objects come first, so the faulty one has the two-digit
// index 11.
TEST_F(SceneFilesTest, BadFilesNameTheFileTheJsonPathAndWhatWasExpected) {
    const BadScene cases[] = {
        {"not JSON", "{ \"objects\": [ ", "Bad.json: not valid JSON"},
        {"no object list", "{ \"things\": [] }", "Bad.json: /: expected {\"objects\": [...]}"},
        {"unknown field", R"({"objects":[{"name":"X","components":[{"type":"HookProbe","valu":1}]}]})",
         "Bad.json: /objects/0/components/0/valu: unknown field \"valu\""},
        {"wrong value type", R"({"objects":[{"name":"X","components":[{"type":"HookProbe","value":"7"}]}]})",
         "Bad.json: /objects/0/components/0/value: expected a whole number"},
        {"unknown component", R"({"objects":[{"components":[{"type":"Nope"}]}]})",
         "Bad.json: /objects/0/components/0: unknown component type \"Nope\""},
        {"bad reference",
         R"({"objects":[{"name":"X","components":[{"type":"HookProbe","other":"@/Missing"}]}]})",
         "Bad.json: /objects/0/components/0/other: no object at \"@/Missing\""},
        {"reference of the wrong kind",
         R"({"objects":[{"name":"X","components":[{"type":"HookProbe","otherProbe":"@/Y"}]},{"name":"Y"}]})",
         "Bad.json: /objects/0/components/0/otherProbe: object \"@/Y\" lacks the referenced kind of "
         "component"},
        {"bad layer", R"({"objects":[{"name":"X","layer":40}]})",
         "Bad.json: /objects/0/layer: expected a layer number"},
        {"unknown object key", R"({"objects":[{"name":"X","posiiton":[0,0,0]}]})",
         "Bad.json: /objects/0/posiiton: unknown field \"posiiton\"; expected one of the fields name, tag"},
        {"short vector", R"({"objects":[{"name":"X","position":[0,0]}]})",
         "Bad.json: /objects/0/position: expected [x, y, z]"},
        {"text in a vector", R"({"objects":[{"name":"X","position":[0,"1",0]}]})",
         "Bad.json: /objects/0/position/1: expected [x, y, z]"},
        {"number past a float", R"({"objects":[{"name":"X","scale":[1,1,1e39]}]})",
         "Bad.json: /objects/0/scale/2: expected a number within the range of a float"},
        {"missing template", R"({"objects":[{"template":"NoSuchTemplate"}]})",
         "Bad.json: /objects/0/template: template could not be loaded"},
        {"unsafe template name", R"({"objects":[{"template":"../scenes/Probe"}]})",
         "letters, digits, '_' and '-' only"},
        {"asset of another kind",
         R"({"objects":[{"components":[{"type":"MeshRenderer","material":"mesh:Cube"}]}]})",
         "Bad.json: /objects/0/components/0/material: expected \"material:Name\""},
        {"asset without its kind",
         R"({"objects":[{"components":[{"type":"MeshRenderer","material":"Road"}]}]})",
         "Bad.json: /objects/0/components/0/material: expected \"material:Name\""},
        {"asset kind alone",
         R"({"objects":[{"components":[{"type":"MeshRenderer","material":"material"}]}]})",
         "Bad.json: /objects/0/components/0/material: expected \"material:Name\""},
        {"asset as a number", R"({"objects":[{"components":[{"type":"MeshRenderer","material":7}]}]})",
         "Bad.json: /objects/0/components/0/material: expected \"material:Name\""},
        {"missing asset",
         R"({"objects":[{"components":[{"type":"MeshRenderer","material":"material:Nope"}]}]})",
         "Bad.json: /objects/0/components/0/material: material:Nope could not be loaded: "},
        {"asset without a name",
         R"({"objects":[{"components":[{"type":"MeshRenderer","material":"material:"}]}]})",
         "Bad.json: /objects/0/components/0/material: material: could not be loaded: asset names are"},
        {"deep item index",
         R"({"objects":[{},{},{},{},{},{},{},{},{},{},{},{"name":"X","posiiton":[0,0,0]}]})",
         "Bad.json: /objects/11/posiiton: unknown field"},
    };
    for (const BadScene& c : cases) {
        std::string error = ReadError(c.text);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": got \"" << error << "\"";
    }
    World::Compact();
    // Checked once after all the cases, so an object left over by any of the failed reads would
    // show up.
    EXPECT_TRUE(World::Objects().empty()) << "a failed read leaves nothing behind";
}

// One read reports all five faults, and not in the order of the text, which is zeta, scale, name,
// alpha, layer. The unknown members come first, alpha before zeta, followed by the known fields as
// name, layer, scale.
TEST_F(SceneFilesTest, AnEntrysFaultsComeInOrderUnknownMembersFirst) {
    std::string error = ReadError(R"({"objects":[{"zeta":1,"scale":[1,1],"name":5,"alpha":2,"layer":99}]})");
    const char* inOrder[] = {
        "/objects/0/alpha: unknown field \"alpha\"; expected one of the fields name, tag",
        "/objects/0/zeta: unknown field \"zeta\"", "/objects/0/name: expected a string",
        "/objects/0/layer: expected a layer number", "/objects/0/scale: expected [x, y, z]"};
    size_t at = 0;
    for (const char* part : inOrder) {
        // Searching onward from the previous match is what checks the order: a fault reported too
        // early lies before that point and is not found.
        size_t found = error.find(part, at);
        ASSERT_NE(found, std::string::npos) << "\"" << part << "\" in order in:\n" << error;
        at = found;
    }
}

TEST_F(SceneFilesTest, ABadSceneOnReloadKeepsTheRunningScene) {
    LoadScene("Probe");
    std::string error;
    EXPECT_FALSE(Engine::LoadSceneNow("NoSuchScene", error));
    EXPECT_NE(error.find("NoSuchScene.json: cannot be read"), std::string::npos) << error;
    // Both the manager published by the Probe scene and the active scene's name have to outlast
    // the failed load.
    EXPECT_TRUE(ProbeManager::INSTANCE);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Probe");
}

TEST_F(SceneFilesTest, TemplateInstancesTakeOverridesAndNestedReferencesResolve) {
    LoadScene("Probe");
    GameObject* b = nullptr;
    std::vector<GameObject*> tagged;
    GameObject::FindGameObjectsWithTag("Thing", tagged);
    // Has to stop the test on a mismatch, since tagged[1] is used right after. The checks below
    // also rely on the order of the result: the second object is the one on layer 7, and the first
    // refers to it.
    ASSERT_EQ(tagged.size(), 2u);
    b = tagged[1];
    EXPECT_EQ(b->Layer(), 7);
    Transform* nested = b->GetTransform().Find("Nested");
    ASSERT_NE(nested, nullptr);
    auto* probe = nested->GetGameObject().GetComponent<HookProbe>();
    EXPECT_EQ(probe->value, 9) << "the override replaces the template's 7";
    // The reference has to lead to the Child below this very Nested. Comparing addresses rules out
    // an object of the same name elsewhere, such as one in another instance.
    EXPECT_EQ(probe->other.Get(), &nested->Find("Child")->GetGameObject());
    Vector3 leaf = nested->Find("Child/Leaf")->Position();
    EXPECT_NEAR(leaf.x, 1, 1e-5);
    EXPECT_NEAR(leaf.y, 3, 1e-5);
    EXPECT_NEAR(leaf.z, 2, 1e-5);
    // A reference from one top-level object to another: the first one's field must hold the very
    // component that sits on the second, not merely one of the same type.
    EXPECT_EQ(tagged[0]->GetComponent<HookProbe>()->otherProbe.Get(), b->GetComponent<HookProbe>());
}

}  // namespace
