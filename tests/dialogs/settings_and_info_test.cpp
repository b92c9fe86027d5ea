/*
 * Checks the settings fan, its sound and vibration switches, the quit question and the coin and
 * level panel. Tests put values in the store before the load to see them taken up, then work the
 * buttons and read back the store, the mixer or the vibration state. Fan buttons answer only once
 * the opening has finished, hence the wait after each opening. Most tests click a button directly;
 * the quit test goes through the pointer input, so that what covers what counts too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dialogs_fixture.h"
#include "engine/audio/audio_module.h"
#include "engine/core/world.h"
#include "platform/audio.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/vibration.h"
#include "ui/info_dialog.h"
#include "ui/settings_dialog.h"

namespace {

class SettingsTest : public DialogsTest {
protected:
    // Click on the result skips the hit test, so it says nothing about whether a finger could
    // reach the button.
    Button& ButtonAt(const std::string& path) { return *Find(path)->GetComponent<Button>(); }
    Vector3 Local(const std::string& path) { return Find(path)->GetTransform().LocalPosition(); }
};

TEST_F(SettingsTest, SwitchesStartOnAndAreStoredAsOneOrZero) {
    Prefs::SetInt(SettingsDialog::SOUND_PREFS, 5);
    LoadDialogs();
    EXPECT_TRUE(SettingsDialog::INSTANCE->IsSound()) << "any non-zero value reads as on";
    EXPECT_TRUE(SettingsDialog::INSTANCE->IsVibro());
    // The load writes the switches back in plain form: the stored 5 becomes 1, and the vibration
    // switch, which had no value, becomes 1 as well.
    EXPECT_EQ(Prefs::GetInt(SettingsDialog::SOUND_PREFS), 1);
    EXPECT_EQ(Prefs::GetInt(SettingsDialog::VIBRO_PREFS), 1);

    ButtonAt("SettingsDialog/Panel/SettingsButton").Click();
    RunSeconds(0.35);
    ButtonAt("SettingsDialog/Panel/Fan/Sound").Click();
    EXPECT_FALSE(SettingsDialog::INSTANCE->IsSound());
    EXPECT_EQ(Prefs::GetInt(SettingsDialog::SOUND_PREFS), 0);
    EXPECT_EQ(Find("SettingsDialog/Panel/Fan/Sound")->GetComponent<Image>()->GetSprite()->name,
              "ButtonSoundOff");
}

TEST_F(SettingsTest, TheSoundSwitchSilencesTheMixAndAStoredOffHoldsAfterALoad) {
    // Plays an effect and renders the mix straight into a buffer, with no need for a sound device.
    // 4096 frames of two channels make 8192 samples; a peak above 0.02 counts as heard.
    auto heard = [] {
        Audio::Play(SoundEffect::Kick);
        std::vector<float> buffer(2 * 4096);
        AudioModule::Active()->Render(buffer.data(), 4096);
        float peak = 0;
        for (float v : buffer)
            peak = std::max(peak, std::fabs(v));
        return peak > 0.02f;
    };
    Prefs::SetInt(SettingsDialog::SOUND_PREFS, 0);
    LoadDialogs();
    // Muting has to come from the load itself, since no button has been touched yet.
    EXPECT_FALSE(heard()) << "stored off: muted from the load on";

    ButtonAt("SettingsDialog/Panel/SettingsButton").Click();
    RunSeconds(0.35);
    ButtonAt("SettingsDialog/Panel/Fan/Sound").Click();
    EXPECT_TRUE(SettingsDialog::INSTANCE->IsSound());
    EXPECT_TRUE(heard());
    ButtonAt("SettingsDialog/Panel/Fan/Sound").Click();
    EXPECT_FALSE(heard());
}

TEST_F(SettingsTest, TheVibrationSwitchTurnsTheControllersRumbleOnAndOff) {
    Prefs::SetInt(SettingsDialog::VIBRO_PREFS, 0);
    LoadDialogs();
    // Read from the vibration layer, not from the dialog, so it proves the stored value has
    // reached it.
    EXPECT_FALSE(Vibration::IsEnabled()) << "stored off: no rumble from the load on";
    ButtonAt("SettingsDialog/Panel/SettingsButton").Click();
    RunSeconds(0.35);
    ButtonAt("SettingsDialog/Panel/Fan/Vibro").Click();
    EXPECT_TRUE(Vibration::IsEnabled());
    ButtonAt("SettingsDialog/Panel/Fan/Vibro").Click();
    EXPECT_FALSE(Vibration::IsEnabled());
}

TEST_F(SettingsTest, TheFanBlocksItsButtonsWhileItMovesAndPlacesTheOfferedOnesInColumn) {
    // With two of the switches left out, Sound and Quit close up into the first two slots, at 165
    // and 2 x 165 = 330 below the button.
    LoadDialogs({.vibro = false, .restart = false});
    EXPECT_FALSE(Shown("SettingsDialog/Panel/Fan/Sound"));
    ButtonAt("SettingsDialog/Panel/SettingsButton").Click();
    ButtonAt("SettingsDialog/Panel/Fan/Sound").Click();  // during the opening: ignored
    EXPECT_TRUE(SettingsDialog::INSTANCE->IsSound());
    // If this click counted, it would turn the opening round and the fan would not be shown after
    // the wait.
    ButtonAt("SettingsDialog/Panel/SettingsButton").Click();  // ignored as well
    RunSeconds(0.35);
    EXPECT_TRUE(SettingsDialog::INSTANCE->IsSettingsShown());
    EXPECT_NEAR(Local("SettingsDialog/Panel/Fan/Sound").y, -165, 0.01);
    EXPECT_NEAR(Local("SettingsDialog/Panel/Fan/Quit").y, -330, 0.01);
    EXPECT_FALSE(Shown("SettingsDialog/Panel/Fan/Vibro"));
    EXPECT_NEAR(Find("SettingsDialog/Panel/SettingsButton")->GetTransform().LocalEulerAngles().z, 180, 0.5);

    SettingsDialog::INSTANCE->CloseSettings();
    // The buttons vanish before the closing has ended; the further 0.1 s lets it finish, with the
    // buttons back at the fan's origin.
    RunSeconds(0.11);
    EXPECT_FALSE(Shown("SettingsDialog/Panel/Fan/Sound")) << "hidden after a third of the opening time";
    RunSeconds(0.1);
    EXPECT_FALSE(SettingsDialog::INSTANCE->IsSettingsShown());
    EXPECT_NEAR(Local("SettingsDialog/Panel/Fan/Quit").y, 0, 0.01);
}

TEST_F(SettingsTest, QuitAsksFirstAndOnlyTheLeaveButtonEndsTheGame) {
    LoadDialogs();
    // Taps where the buttons are on the screen, as a finger would.
    auto tap = [this](const std::string& path) {
        // Press and release fall in separate frames, as the UI needs to see both. The tap goes to
        // whatever button is on top at that point.
        Vector3 at = Find(path)->GetTransform().Position();
        Engine::Input().Press({at.x, at.y});
        RunFrames(1);
        Engine::Input().pointerDown = false;
        Engine::Input().pointerReleased = true;
        RunFrames(1);
    };
    tap("SettingsDialog/Panel/SettingsButton");
    RunSeconds(0.35);
    tap("SettingsDialog/Panel/Fan/Quit");
    EXPECT_FALSE(Engine::QuitRequested());
    EXPECT_TRUE(SettingsDialog::INSTANCE->IsQuitAsked());
    Vector3 restart = Find("SettingsDialog/Panel/Fan/Restart")->GetTransform().Position();
    // Restart is still in its place under the question, so a null result means that the tap is
    // held back, not that the fan is gone.
    EXPECT_EQ(Ui::ButtonAt({restart.x, restart.y}), nullptr) << "the question covers the fan";
    tap("SettingsDialog/Panel/QuitConfirm/Stay");
    EXPECT_FALSE(SettingsDialog::INSTANCE->IsQuitAsked());
    EXPECT_FALSE(Engine::QuitRequested());

    // Staying leaves the fan open, so Quit can be tapped again without opening it.
    tap("SettingsDialog/Panel/Fan/Quit");
    ASSERT_TRUE(SettingsDialog::INSTANCE->IsQuitAsked());
    SettingsDialog::INSTANCE->CloseSettings();  // a dialog that opens closes the question too
    EXPECT_FALSE(SettingsDialog::INSTANCE->IsQuitAsked());
    // Closing the settings has folded the fan as well. It must come to rest before the settings
    // button takes a tap, and then open fully before Quit does.
    RunSeconds(0.35);
    tap("SettingsDialog/Panel/SettingsButton");
    RunSeconds(0.35);
    tap("SettingsDialog/Panel/Fan/Quit");
    tap("SettingsDialog/Panel/QuitConfirm/Leave");
    EXPECT_TRUE(Engine::QuitRequested());
}

TEST_F(SettingsTest, RestartReloadsTheSameLevelWithoutAReport) {
    LoadDialogs();
    ButtonAt("SettingsDialog/Panel/SettingsButton").Click();
    RunSeconds(0.35);
    // Held across the reload: it turns false when the old dialog is destroyed, while INSTANCE
    // already refers to the new one.
    Ref<SettingsDialog> before = SettingsDialog::INSTANCE;
    ButtonAt("SettingsDialog/Panel/Fan/Restart").Click();
    RunFrames(1);
    EXPECT_FALSE(before);
    EXPECT_TRUE(SettingsDialog::INSTANCE);
    EXPECT_EQ(Reports("level_finish"), 0);
}

TEST_F(DialogsTest, ThePanelShowsTheStoredOrStartingValues) {
    LoadDialogs();
    EXPECT_EQ(Find("InfoDialog/Panel/Coins/Amount")->GetComponent<Text>()->GetText(), "100");
    EXPECT_EQ(Find("InfoDialog/Panel/Level")->GetComponent<Text>()->GetText(), "Level 1");
    // The fallback of -1 tells a stored value from a missing one: the panel has written its
    // starting values, not just shown them.
    EXPECT_EQ(Prefs::GetInt(InfoDialog::COINS_PREFS, -1), 100);
    EXPECT_EQ(Prefs::GetInt(InfoDialog::CURRENT_LEVEL_PREFS, -1), 1);
    // 100 - 130 = -30: the balance is not held at zero, and the text follows at once.
    InfoDialog::INSTANCE->AddCoins(-130);
    InfoDialog::INSTANCE->AddLevel();
    EXPECT_EQ(Find("InfoDialog/Panel/Coins/Amount")->GetComponent<Text>()->GetText(), "-30");
    EXPECT_EQ(Find("InfoDialog/Panel/Level")->GetComponent<Text>()->GetText(), "Level 2");

    // Changes the store behind the panel's back; only the load that follows makes the panel read
    // it.
    Prefs::SetInt(InfoDialog::COINS_PREFS, 250);
    SceneManager::LoadScene("Dialogs");
    RunFrames(2);
    EXPECT_EQ(Find("InfoDialog/Panel/Coins/Amount")->GetComponent<Text>()->GetText(), "250");
}

}  // namespace
