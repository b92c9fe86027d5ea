#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/world.h"
#include "engine_fixture.h"
#include "flow/camera_controller.h"
#include "flow/game_manager.h"
#include "platform/rendering.h"

namespace {

class CameraControllerTest : public EngineFixture {
protected:
    GameObject* player = nullptr;
    Transform* rig = nullptr;

    /// A controller at the origin with its rig as a child, following a character tagged "Player".
    void Build(int mode, float smooth) {
        std::string text =
            R"({"objects":[{"name":"CameraRoot","components":[{"type":"CameraController","_cameraMode":)" +
            std::to_string(mode) + R"(,"_cameraFollower":"@/CameraRoot/Rig","_followOffset":[0,8,-6],)" +
            R"("_followSmooth":)" + std::to_string(smooth) +
            R"(}],"children":[{"name":"Rig","position":[5,5,5]}]}]})";
        std::filesystem::create_directories(TempDir() / "scenes");
        std::ofstream(TempDir() / "scenes" / "Camera.json") << text;
        config.assetsDir = TempDir();
        Engine::Init(config);
        LoadScene("Camera");
        player = NewObject("Player");
        player->SetTag("Player");
        player->GetTransform().SetPosition({0, 0, 10});
        for (GameObject* o : World::Objects()) {
            if (o && o->Name() == "Rig")
                rig = &o->GetTransform();
        }
        ASSERT_NE(rig, nullptr);
    }
};

TEST_F(CameraControllerTest, TheFirstStepPlacesTheRigOnItsGoalAndTurnsItTowardTheCharacter) {
    Build(0, 0);
    RunFrames(2);  // one physics step
    Vector3 p = rig->Position();
    EXPECT_NEAR(p.y, 8, 1e-4);
    EXPECT_NEAR(p.z, 4, 1e-4);
    Vector3 look = Math::Normalized(player->GetTransform().Position() - p);
    EXPECT_NEAR(Math::Angle(rig->Forward(), look), 0, 0.01);

    // With no smoothing the rig stays at that first goal while the character runs away.
    player->GetTransform().SetPosition({3, 0, 20});
    Quaternion turned = rig->Rotation();
    RunSeconds(1);
    EXPECT_NEAR(rig->Position().z, 4, 1e-4);
    EXPECT_NEAR(Math::Angle(rig->Rotation(), turned), 0, 0.01) << "the rig is turned only once";
}

TEST_F(CameraControllerTest, ASmoothingOfOneStepOrMoreSitsOnTheGoalEveryStep) {
    Build(0, 50);  // 50 per second x 0.02 s = 1
    RunFrames(2);
    player->GetTransform().SetPosition({3, 0, 20});
    RunFrames(2);
    EXPECT_NEAR(rig->Position().x, 3, 1e-3);
    EXPECT_NEAR(rig->Position().z, 14, 1e-3);
}

TEST_F(CameraControllerTest, ARigAtRestFollowsAgainWhenAnythingItIsEasedFromChanges) {
    Build(0, 5);     // a tenth of the way each step
    RunSeconds(30);  // long enough to come to rest on the goal
    Transform& root = *rig->Parent();
    struct Case {
        const char* name;
        void (*change)(Transform& character, Transform& root, Transform& rig);
        Vector3 goal;  // where the rig heads in the world
    };
    const Case cases[] = {
        {"the character runs",
         [](Transform& c, Transform&, Transform&) {
             c.SetPosition({2, 0, 12});
         },
         {2, 8, 6}},
        {"the rig is knocked aside",
         [](Transform&, Transform&, Transform& r) {
             r.SetLocalPosition({9, 8, 6});
         },
         {2, 8, 6}},
        // The rig goes up with it; its goal stays over the character.
        {"the controller is carried off",
         [](Transform&, Transform& o, Transform&) {
             o.SetPosition({0, 1, 0});
         },
         {2, 8, 6}},
    };
    for (const Case& k : cases) {
        k.change(player->GetTransform(), root, *rig);
        float away = Math::Distance(rig->Position(), k.goal);
        ASSERT_GT(away, 0.5f) << k.name;
        RunFrames(2);  // one physics step
        EXPECT_LT(Math::Distance(rig->Position(), k.goal), away * 0.95f) << k.name << ": a step closer";
        RunSeconds(30);
        EXPECT_NEAR(Math::Distance(rig->Position(), k.goal), 0, 0.01f) << k.name << ": at rest by its goal";
    }
}

TEST_F(CameraControllerTest, StaticModeNeverMovesOrTurnsTheRig) {
    Build(1, 50);
    Quaternion start = rig->Rotation();
    RunSeconds(1);
    EXPECT_FLOAT_EQ(rig->Position().x, 5);
    EXPECT_NEAR(Math::Angle(rig->Rotation(), start), 0, 1e-4);
}

// The shipped scene's rig on phone screens: with the character where a run starts, the platform
// from side to side and the climbers on every wall (half way up, a little out from the face) are in
// the picture, below the coins-and-level panel.
class ShippedFramingTest : public EngineFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    ShippedFramingTest() {
        config.assetsDir = FixturesDir().parent_path() / "assets";
        config.screenWidth = GetParam().first;
        config.screenHeight = GetParam().second;
    }
};

TEST_P(ShippedFramingTest, ThePlatformAndEveryWallsClimbersAreOnScreen) {
    LoadScene("Game");
    RunSeconds(0.5);
    Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(GameManager::INSTANCE->SpawnedLevel(), nullptr);
    const Transform& level = GameManager::INSTANCE->SpawnedLevel()->GetTransform();
    float w = static_cast<float>(config.screenWidth), h = static_cast<float>(config.screenHeight);
    // The panel's band: the top eighth of the screen.
    float top = h * 0.875f;
    struct Spot {
        const char* name;
        Vector3 world;  // in the level's frame
    };
    const Spot spots[] = {
        {"platform's near-left corner", {-6, 0, -6}},
        {"platform's near-right corner", {6, 0, -6}},
        {"platform's far-left corner", {-6, 0, 6}},
        {"platform's far-right corner", {6, 0, 6}},
        {"climber on the south-west road", {-2.5f, -5, -6.3f}},
        {"climber on the south-east road", {2.5f, -5, -6.3f}},
        {"climber on the east road", {6.3f, -5, -1.5f}},
        {"climber on the west road", {-6.3f, -5, 1.5f}},
    };
    for (const Spot& spot : spots) {
        Vector3 screen = camera->WorldToScreenPoint(level.TransformPoint(spot.world));
        EXPECT_GT(screen.z, 0) << spot.name;
        EXPECT_GE(screen.x, 0) << spot.name;
        EXPECT_LE(screen.x, w) << spot.name;
        EXPECT_GE(screen.y, 0) << spot.name;
        EXPECT_LE(screen.y, top) << spot.name;
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneShapes, ShippedFramingTest,
                         ::testing::Values(std::pair{540, 960}, std::pair{540, 1170}, std::pair{1080, 2340}));

}  // namespace
