// A face kept turned to the camera ends up with the very rotation a fresh turn gives it, whatever
// moved (or was written in place) since the last frame, including a turn of the face from elsewhere.

#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "flow/camera_facing.h"

namespace {

class CameraFacingTest : public EngineFixture {};

TEST_F(CameraFacingTest, TheFaceHasTheRotationAFreshTurnGivesAfterEveryChange) {
    // Two copies of a bar on a bot: one kept turned by CameraFacing, one turned from scratch.
    struct Bar {
        Transform* bot;
        Transform* face;
    };
    Bar bars[2];
    for (Bar& bar : bars) {
        bar.bot = &NewObject("Bot")->GetTransform();
        bar.face = &NewObject("Face", bar.bot)->GetTransform();
        bar.bot->SetPositionAndRotation({1, 0, 2}, Math::Euler({0, 30, 0}));
        bar.face->SetLocalPosition({0, 2, 0});
    }
    Transform& camera = NewObject("Camera")->GetTransform();
    camera.SetPosition({0, 10, -8});

    struct Case {
        const char* name;
        void (*change)(Transform& bot, Transform& face, Transform& camera);
    };
    const Case cases[] = {
        {"first turn", [](Transform&, Transform&, Transform&) {}},
        {"nothing moved", [](Transform&, Transform&, Transform&) {}},
        {"the camera written where it is",
         [](Transform&, Transform&, Transform& c) { c.SetLocalPosition(c.LocalPosition()); }},
        {"the bot written where it is",
         [](Transform& b, Transform&, Transform&) { b.SetPositionAndRotation(b.Position(), b.Rotation()); }},
        {"the camera moved",
         [](Transform&, Transform&, Transform& c) {
             c.SetPosition({3, 9, -8});
         }},
        {"the bot turned on the spot",
         [](Transform& b, Transform&, Transform&) {
             b.SetRotation(Math::Euler({0, 75, 0}));
         }},
        {"the face turned from elsewhere",
         [](Transform&, Transform& f, Transform&) {
             f.SetLocalRotation(Math::Euler({10, 0, 0}));
         }},
        {"the face turned back to where the last turn left it",
         [](Transform&, Transform& f, Transform&) { f.SetLocalRotation(f.LocalRotation()); }},
        {"the bot walked",
         [](Transform& b, Transform&, Transform&) {
             b.SetPosition({4, 0, 6});
         }},
        {"the face raised",
         [](Transform&, Transform& f, Transform&) {
             f.SetLocalPosition({0, 3, 0});
         }},
        {"the camera on the face",
         [](Transform&, Transform& f, Transform& c) { c.SetPosition(f.Position()); }},
        {"the camera away again",
         [](Transform&, Transform&, Transform& c) {
             c.SetPosition({0, 10, -8});
         }},
    };
    CameraFacing facing;
    for (const Case& c : cases) {
        // The bars stand alike, so the camera's writes give the same place for either.
        for (Bar& bar : bars)
            c.change(*bar.bot, *bar.face, camera);
        facing.Turn(*bars[0].face, camera);
        bars[1].face->LookAt(camera.Position(), Math::UP);
        Quaternion kept = bars[0].face->LocalRotation(), fresh = bars[1].face->LocalRotation();
        EXPECT_EQ(std::memcmp(&kept, &fresh, sizeof kept), 0) << c.name;
    }
}

}  // namespace
