// Materials: files, per-renderer copies and animated float properties.

#include <gtest/gtest.h>

#include "engine/core/log_capture.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "platform/rendering.h"

namespace {

class MaterialTest : public EngineFixture {
protected:
    MaterialTest() { config.assetsDir = FixturesDir() / "fixtures" / "render"; }
    // Returns null both when no object has the name and when it has no MeshRenderer, so callers
    // assert on the result before using it.
    MeshRenderer* Renderer(const std::string& name) {
        GameObject* object = Named(name);
        return object ? object->GetComponent<MeshRenderer>() : nullptr;
    }
};

TEST_F(MaterialTest, FileGivesColourAndFloatProperties) {
    LoadScene("Walls");
    MeshRenderer* wall = Renderer("LeftWall");
    ASSERT_TRUE(wall && wall->SharedMaterial());
    const Material& material = *wall->SharedMaterial();
    EXPECT_NEAR(material.GetColor().r, 0xf0 / 255.0f, 1e-5f);
    EXPECT_FLOAT_EQ(material.GetFloat("_HeightFogStart"), -30);
    EXPECT_FLOAT_EQ(material.GetFloat("_HeightFogEnd"), -20);
    EXPECT_FALSE(material.HasFloat("_Other"));
}

TEST_F(MaterialTest, GetMaterialGivesEachRendererItsOwnCopyOnce) {
    LoadScene("Walls");
    MeshRenderer* left = Renderer("LeftWall");
    MeshRenderer* right = Renderer("RightWall");
    ASSERT_TRUE(left && right);
    ASSERT_EQ(left->SharedMaterial(), right->SharedMaterial()) << "both walls start on the one asset";

    // The first GetMaterial call replaces the shared asset on this renderer with a private copy.
    // Writing through SharedMaterial before that would change both walls.
    std::shared_ptr<Material> own = left->GetMaterial();
    own->SetFloat("_HeightFogEnd", 9.41f);
    EXPECT_EQ(left->GetMaterial(), own) << "a second call returns the same copy";
    EXPECT_FLOAT_EQ(right->SharedMaterial()->GetFloat("_HeightFogEnd"), -20)
        << "the other wall is not fogged";
    // This call also gives the right wall its own copy, taken from the unchanged asset. From here
    // on, its SharedMaterial is that copy and no longer the asset.
    EXPECT_FLOAT_EQ(right->GetMaterial()->GetFloat("_HeightFogEnd"), -20);

    // Putting a renderer's own copy back keeps it its own; a shared asset gets copied again.
    std::shared_ptr<Material> shared = right->SharedMaterial();
    left->SetMaterial(shared);
    EXPECT_NE(left->GetMaterial(), shared) << "right's copy is owned by right, so left copies it";
    left->SetMaterial(own);
    EXPECT_EQ(left->GetMaterial(), own);
}

TEST_F(MaterialTest, ShaderFloatAnimationMovesTheStartedMaterialOnly) {
    LoadScene("Walls");
    MeshRenderer* road = Renderer("LeftWall");
    // Holding this pointer keeps the animated material alive after the renderer is given another
    // one below, so its final value can still be read.
    std::shared_ptr<Material> fogged = road->GetMaterial();
    Tween tween = Tweens::ShaderFloat(*road, *fogged, "_HeightFogStart", -6, 1.0f).SetEase(Ease::Linear);
    RunSeconds(0.5);
    // Linear from -30 to -6 over one second is -18 at the half. One frame at 60 per second moves
    // it 0.4, so the tolerance allows for a frame of difference.
    EXPECT_NEAR(fogged->GetFloat("_HeightFogStart"), -18, 0.5f);
    // Another material on the renderer meanwhile does not receive the animation.
    auto highlighted = std::make_shared<Material>();
    road->SetMaterial(highlighted);
    // Brings the total to 1.1 seconds, past the tween's one second, so the end value must be exact
    // and the tween finished.
    RunSeconds(0.6);
    EXPECT_FLOAT_EQ(fogged->GetFloat("_HeightFogStart"), -6);
    EXPECT_FALSE(highlighted->HasFloat("_HeightFogStart"));
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(MaterialTest, AnimationOfAMaterialThatIsGoneEndsQuietly) {
    LoadScene("Walls");
    MeshRenderer* road = Renderer("LeftWall");
    auto temporary = std::make_shared<Material>();
    temporary->SetFloat("_HeightFogEnd", 0);
    // The material is never set on the renderer, so the local pointer is its only owner in this
    // test, and the reset destroys it while the tween still has most of its second to run.
    Tweens::ShaderFloat(*road, *temporary, "_HeightFogEnd", 5, 1.0f);
    temporary.reset();
    RunSeconds(1.2);  // must not touch freed memory (the sanitizer build checks)
    SUCCEED();
}

TEST_F(MaterialTest, BrokenMaterialFileNamesTheFileAndTheField) {
    std::string error;
    // A bad material fails the whole scene load, and the error must lead to the cause: the file,
    // the path of the field inside it, and what was expected there.
    EXPECT_FALSE(Engine::LoadSceneNow("BrokenMaterial", error));
    EXPECT_NE(error.find("materials/Broken.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/color"), std::string::npos) << error;
    EXPECT_NE(error.find("expected a colour"), std::string::npos) << error;
}

TEST_F(MaterialTest, UnknownMeshAndMissingSpriteAreReported) {
    std::string error;
    EXPECT_EQ(Mesh::Primitive("Teapot"), nullptr);
    EXPECT_NE(Mesh::Primitive("Capsule"), nullptr);
    EXPECT_FALSE(Engine::LoadSceneNow("MissingSprite", error));
    EXPECT_NE(error.find("sprites/Nowhere.png"), std::string::npos) << error;
}

}  // namespace
