/*
 * Renders the start, settings, win and lose dialogs offscreen and compares what is drawn with what
 * a tap would hit. Each stage brings a dialog up, waits for its animation, captures a frame, then
 * takes a button's centre for both a hit test and a colour sample. The stages share one scene up
 * to the win; the loss gets a fresh load, so the finished game does not reach into it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "dialogs_fixture.h"
#include "flow/start_dialog.h"
#include "frame_capture.h"
#include "platform/ui.h"
#include "ui/lose_dialog.h"
#include "ui/win_dialog.h"

namespace {

/// The dialogs as a player sees them, rendered offscreen. With LK_DIALOG_FRAMES set to a folder the
/// frames are kept there (for a look at the layout); otherwise they go to the test's temp folder.
class DialogFramesTest : public DialogsTest {
protected:
    DialogFramesTest() { config.display = Display::Offscreen; }
    Frame Capture(const std::string& name) {
        const char* keep = std::getenv("LK_DIALOG_FRAMES");
        std::filesystem::path folder = keep ? std::filesystem::path(keep) : TempDir();
        return CaptureFrame(folder / (name + ".png"));
    }
    /// The screen pixel at the centre of a UI element.
    Vector2 CentreOf(const std::string& path) {
        // Corners 0 and 2 are diagonal opposites, so their average is the centre whatever the
        // pivot is.
        Vector3 corners[4];
        Find(path)->GetComponent<RectTransform>()->WorldCorners(corners);
        return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    void ExpectColourAt(const Frame& frame, const Vector2& at, const Color& expected) {
        // Averages a small patch, not a single pixel. The tolerance of 0.06 is about 15 steps of
        // 255 per channel.
        Color seen = frame.Mean(static_cast<int>(at.x), static_cast<int>(at.y), 2);
        EXPECT_NEAR(seen.r, expected.r, 0.06f);
        EXPECT_NEAR(seen.g, expected.g, 0.06f);
        EXPECT_NEAR(seen.b, expected.b, 0.06f);
    }
};

TEST_F(DialogFramesTest, EachDialogShowsItsButtonsWhereTheyTapAndNothingElseCoversThem) {
    LoadDialogs();
    Frame start = Capture("start");
    ASSERT_GT(start.width, 0);
    // The prompt's letters are white on the dimmed screen.
    Vector2 prompt = CentreOf("StartDialog/Menu/Prompt");
    EXPECT_GT(Luminance(start.Mean(static_cast<int>(prompt.x), static_cast<int>(prompt.y), 40)), 0.2f);

    Find("SettingsDialog/Panel/SettingsButton")->GetComponent<Button>()->Click();
    RunSeconds(0.4);
    Frame settings = Capture("settings_open");
    Vector2 restart = CentreOf("SettingsDialog/Panel/Fan/Restart");
    // The hit test returns the button that would take the tap, so another one lying on top would
    // fail here even if the colour matched.
    EXPECT_EQ(Ui::ButtonAt(restart), Find("SettingsDialog/Panel/Fan/Restart")->GetComponent<Button>());
    // 0x45, 0x7b and 0x9d are 69, 123 and 157 of 255, or about 0.27, 0.48 and 0.62.
    ExpectColourAt(settings, restart + Vector2(0, 30), Color(0x45 / 255.0f, 0x7b / 255.0f, 0x9d / 255.0f));

    StartDialog::INSTANCE->StartGame();
    RunSeconds(0.6);
    WinDialog::INSTANCE->ShowWin(10);
    RunSeconds(0.5);
    Frame win = Capture("win");
    Vector2 proceed = CentreOf("WinDialog/Panel/Continue");
    EXPECT_EQ(Ui::ButtonAt(proceed), Find("WinDialog/Panel/Continue")->GetComponent<Button>());
    ExpectColourAt(win, proceed + Vector2(0, 30), Color(0x2a / 255.0f, 0x9d / 255.0f, 0x8f / 255.0f));

    // The scene file written by LoadDialogs is still in the temp folder, so loading by name is
    // enough. INSTANCE has to be read again afterwards, as the dialogs are new objects.
    SceneManager::LoadScene("Dialogs");
    RunFrames(2);
    StartDialog::INSTANCE->StartGame();
    RunSeconds(0.6);
    LoseDialog::INSTANCE->ShowLose();
    RunSeconds(0.6);
    Frame lose = Capture("lose");
    Vector2 retry = CentreOf("LoseDialog/Panel/Continue");
    EXPECT_EQ(Ui::ButtonAt(retry), Find("LoseDialog/Panel/Continue")->GetComponent<Button>());
    ExpectColourAt(lose, retry + Vector2(0, 30), Color(0x2a / 255.0f, 0x9d / 255.0f, 0x8f / 255.0f));
}

}  // namespace
