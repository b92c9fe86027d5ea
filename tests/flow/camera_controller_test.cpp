#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/world.h"
#include "engine_fixture.h"
#include "flow/camera_controller.h"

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

TEST_F(CameraControllerTest, StaticModeNeverMovesOrTurnsTheRig) {
    Build(1, 50);
    Quaternion start = rig->Rotation();
    RunSeconds(1);
    EXPECT_FLOAT_EQ(rig->Position().x, 5);
    EXPECT_NEAR(Math::Angle(rig->Rotation(), start), 0, 1e-4);
}

}  // namespace
