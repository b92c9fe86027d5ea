// The developer's button in the settings fan of the shipped game scene: offered only when the game
// runs for a tester, and then a tap wakes the bear whatever its charge.

#include <gtest/gtest.h>

#include "bear/bear_health_controller.h"
#include "engine_fixture.h"
#include "flow/developer_manager.h"
#include "flow/game_manager.h"
#include "platform/ui.h"
#include "ui/settings_dialog.h"

namespace {

// Uses the project's real assets folder, a sibling of the fixtures folder, so that
// LoadScene("Game") finds the shipped scene.
class DeveloperFanTest : public EngineFixture {
protected:
    DeveloperFanTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }
    // The shown flag is static and would outlive the engine, so it goes back to false before the
    // base teardown. The second pass of the test also comes through here, which is why it sets the
    // flag only afterwards.
    void TearDown() override {
        DeveloperManager::SetShown(false);
        EngineFixture::TearDown();
    }
    GameObject& Fan(const std::string& name) {
        GameObject* dialog = &SettingsDialog::INSTANCE->GetGameObject();
        return dialog->GetTransform().Find("Panel/Fan/" + name)->GetGameObject();
    }
    void OpenFan() {
        SettingsDialog::INSTANCE->GetGameObject()
            .GetTransform()
            .Find("Panel/SettingsButton")
            ->GetGameObject()
            .GetComponent<Button>()
            ->Click();
        // Lets the opening finish, since the fan ignores taps on its buttons while it moves.
        RunSeconds(0.35);
    }
};

TEST_F(DeveloperFanTest, TheFanOffersTheButtonOnlyToATesterAndItsTapWakesTheBear) {
    for (bool tester : {false, true}) {
        SCOPED_TRACE(tester ? "with --dev" : "without --dev");
        // The framework's own SetUp served the first pass. The second needs a fresh engine, so the
        // pair is called by hand, and the framework's TearDown closes that one.
        if (tester) {
            TearDown();
            SetUp();
        }
        DeveloperManager::SetShown(tester);
        LoadScene("Game");
        RunFrames(2);
        ASSERT_TRUE(BotSystem::BearHealthController::INSTANCE);
        GameManager::INSTANCE->StartGame();
        OpenFan();
        EXPECT_TRUE(Fan("Quit").ActiveSelf());
        EXPECT_EQ(Fan("Developer").ActiveSelf(), tester);
        if (!tester)
            continue;
        // Sound is taken to sit two slots down and Developer five: with a spacing of 165 they lie
        // at -330 and -825.
        float spacing = -Fan("Sound").GetTransform().LocalPosition().y / 2;
        EXPECT_NEAR(Fan("Developer").GetTransform().LocalPosition().y, -5 * spacing, 0.01f)
            << "last in the column";
        Fan("Developer").GetComponent<Button>()->Click();
        EXPECT_TRUE(BotSystem::BearHealthController::INSTANCE->IsBearActive());
        EXPECT_EQ(BotSystem::BearHealthController::INSTANCE->CurrentPercent(), 0);
        RunSeconds(0.6);
        EXPECT_TRUE(BotSystem::BearHealthController::INSTANCE->IsAwake());
    }
}

}  // namespace
