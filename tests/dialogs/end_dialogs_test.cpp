/*
 * Plays runs to a win or a loss and checks what the end dialogs store, report and show. Each test
 * loads the scene, starts a run through the start dialog, ends it with ShowWin or ShowLose, and
 * then steps time to just before and just after each expected change. Stored values carry over a
 * reload while the dialogs are rebuilt, so a later run in the same test sees the earlier one's
 * progress. Game type 1 offers Continue at once; type 0 offers the advert first and the decline
 * button later.
 */
#include <gtest/gtest.h>

#include "dialogs_fixture.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "ui/info_dialog.h"
#include "ui/lose_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/win_dialog.h"

namespace {

class EndDialogsTest : public DialogsTest {
protected:
    // The run is not under way at once after StartGame; 0.6 s covers the start. Times in the tests
    // count from the end of this wait unless they speak of the run's own length.
    void StartRun() {
        StartDialog::INSTANCE->StartGame();
        RunSeconds(0.6);
        ASSERT_TRUE(GameManager::INSTANCE->IsGameRunning());
    }
    // Works on hidden elements as well, so a resting place can be measured before its dialog
    // opens.
    Vector3 Position(const std::string& path) { return Find(path)->GetTransform().Position(); }
};

TEST_F(EndDialogsTest, AWinIsReportedOnceAdvancesTheLevelOnceAndOffersContinue) {
    // Stored before the load, so that the scene comes up on level 4.
    Prefs::SetInt(Constants::Prefs::LEVEL_COUNTER, 4);
    LoadDialogs();
    int endActions = 0;
    WinDialog::INSTANCE->EndGameAction = [&] { ++endActions; };
    StartRun();
    // With the 0.6 s in StartRun this makes 60 s since the start tap. The run itself begins
    // slightly later, so its length falls just short of 60 and is cut down to 59, not rounded.
    RunSeconds(59.4);
    WinDialog::INSTANCE->ShowWin(10);
    WinDialog::INSTANCE->ShowWin(0);  // a second caller in the same frame
    EXPECT_EQ(Reports("level_finish"), 1);
    const AnalyticsEvent* finish = LastReport("level_finish");
    // Parameters are read by position, so their order in the event matters: index 4 is the result
    // and 5 the seconds. std::get throws if the stored type is a different one.
    EXPECT_EQ(std::get<std::string>(finish->parameters[4].value), "win");
    EXPECT_EQ(std::get<int64_t>(finish->parameters[5].value), 59) << "59.9 s is reported as 59";
    EXPECT_EQ(Prefs::GetInt(Constants::Prefs::LEVEL_COUNTER), 5);
    EXPECT_EQ(Prefs::GetInt(Constants::Prefs::LEVEL_ID), 2);
    EXPECT_FALSE(GameManager::INSTANCE->IsGameRunning());
    EXPECT_EQ(endActions, 1);
    EXPECT_EQ(Find("WinDialog/Panel/Card/Title")->GetComponent<Text>()->GetText(), "LEVEL 4 FINISHED");
    EXPECT_TRUE(WinDialog::INSTANCE->IsGameFinished());
    EXPECT_TRUE(Shown("WinDialog/Panel/Continue"));
    EXPECT_FALSE(Shown("WinDialog/Panel/WatchAd"));
    EXPECT_FALSE(Shown("WinDialog/Panel/Decline"));
    EXPECT_FALSE(Shown("InfoDialog/Panel"));
    EXPECT_FALSE(Shown("SettingsDialog/Panel"));

    Find("WinDialog/Panel/Continue")->GetComponent<Button>()->Click();
    RunFrames(1);
    RunFrames(1);
    // The reload has replaced the objects, so the text is looked up afresh. It shows the stored
    // counter, 4 + 1.
    EXPECT_EQ(Find("StartDialog/Menu/LevelText")->GetComponent<Text>()->GetText(), "LEVEL 5")
        << "the reload plays on";
}

TEST_F(EndDialogsTest, WithAdvertsTheDeclineButtonSlidesOutOfTheWatchAdButtonAfterTheDelay) {
    LoadDialogs({.gameType = 0, .declineDelay = 3});
    // Both places are taken before the run, while the layout is untouched; the distance between
    // them is where the slide has to end.
    Vector3 watchAd = Position("WinDialog/Panel/WatchAd");
    float gap = watchAd.y - Position("WinDialog/Panel/Decline").y;
    StartRun();
    WinDialog::INSTANCE->ShowWin(10);
    EXPECT_TRUE(Shown("WinDialog/Panel/WatchAd"));
    EXPECT_FALSE(Shown("WinDialog/Panel/Continue"));
    // The delay is 3 s: at 2.9 s the button is still hidden, at 3.05 s it is out, and another 0.5
    // s lets the slide finish.
    RunSeconds(2.9);
    EXPECT_FALSE(Shown("WinDialog/Panel/Decline"));
    RunSeconds(0.15);
    EXPECT_TRUE(Shown("WinDialog/Panel/Decline"));
    RunSeconds(0.5);
    EXPECT_NEAR(Position("WinDialog/Panel/Decline").y, watchAd.y - gap, 0.5f);
}

TEST_F(EndDialogsTest, WatchingTheAdvertBeforeTheDelayKeepsTheDeclineButtonAway) {
    LoadDialogs({.gameType = 0, .declineDelay = 3});
    int adRequests = 0;
    WinDialog::INSTANCE->ShowAdAction = [&] { ++adRequests; };
    StartRun();
    WinDialog::INSTANCE->ShowWin(10);
    RunSeconds(1);
    // The tap comes at 1 s and the wait runs on to 5 s, well past the 3 s delay, so a timer left
    // running would have brought the button in.
    Find("WinDialog/Panel/WatchAd")->GetComponent<Button>()->Click();
    RunSeconds(4);
    EXPECT_EQ(adRequests, 1);
    EXPECT_FALSE(Shown("WinDialog/Panel/Decline"));
    // Stands for the end of the advert: the bonus swaps the advert button for Continue.
    WinDialog::INSTANCE->GiveAdBonus();
    EXPECT_TRUE(Shown("WinDialog/Panel/Continue"));
    EXPECT_FALSE(Shown("WinDialog/Panel/WatchAd"));
}

TEST_F(EndDialogsTest, ALossKeepsTheProgressionAndOffersARetryThatRises) {
    Prefs::SetInt(Constants::Prefs::LEVEL_ID, 2);
    Prefs::SetInt(Constants::Prefs::LEVEL_COUNTER, 6);
    LoadDialogs();
    int tutorialHidden = 0;
    LoseDialog::INSTANCE->DisableTutorial = [&] { ++tutorialHidden; };
    // Measured before the loss, since the retry button comes to rest relative to this spot, 60
    // above it.
    Vector3 watchAd = Position("LoseDialog/Panel/WatchAd");
    StartRun();
    LoseDialog::INSTANCE->ShowLose();
    EXPECT_TRUE(LoseDialog::INSTANCE->IsGameLosted());
    EXPECT_EQ(tutorialHidden, 1);
    EXPECT_EQ(std::get<std::string>(LastReport("level_finish")->parameters[4].value), "lose");
    EXPECT_EQ(Prefs::GetInt(Constants::Prefs::LEVEL_ID), 2);
    EXPECT_EQ(Prefs::GetInt(Constants::Prefs::LEVEL_COUNTER), 6);
    EXPECT_TRUE(Shown("LoseDialog/Panel/Continue"));
    // Without adverts there is no delay, so the way out is there in the same frame as the retry.
    EXPECT_TRUE(Shown("LoseDialog/Panel/Decline"));
    EXPECT_FALSE(Shown("LoseDialog/Panel/WatchAd"));
    EXPECT_TRUE(Shown("LoseDialog/Panel/Card/Message"));
    RunSeconds(0.5);
    EXPECT_NEAR(Position("LoseDialog/Panel/Continue").y, watchAd.y + 60, 0.5f);

    Find("LoseDialog/Panel/Decline")->GetComponent<Button>()->Click();
    RunFrames(1);
    // Decline has loaded the level again and waits at the start screen, so the run must be started
    // by hand. The first StartRun was try 1, this one is try 2, on the same level id.
    StartDialog::INSTANCE->StartGame();
    RunSeconds(0.6);
    EXPECT_EQ(Prefs::GetInt(Constants::Prefs::LEVEL_TRIES_COUNTER), 2) << "the retry counts as a new try";
    EXPECT_EQ(GameManager::INSTANCE->Level_id(), 2);
}

TEST_F(EndDialogsTest, WithAdvertsTheLossShowsDeclineAfterTheRiseAndTheDelay) {
    LoadDialogs({.gameType = 0, .declineDelay = 2});
    Vector3 watchAd = Position("LoseDialog/Panel/WatchAd");
    float gap = watchAd.y - Position("LoseDialog/Panel/Decline").y;
    StartRun();
    LoseDialog::INSTANCE->ShowLose();
    EXPECT_FALSE(Shown("LoseDialog/Panel/Decline"));
    // The delay counts from the end of the rise: 0.4 + 2 = 2.4 s, so the button is hidden at 2.35
    // s and out at 2.45 s.
    RunSeconds(2.35);
    EXPECT_FALSE(Shown("LoseDialog/Panel/Decline"));
    RunSeconds(0.1);
    ASSERT_TRUE(Shown("LoseDialog/Panel/Decline")) << "0.4 s rise + 2 s delay";
    RunSeconds(0.5);
    // The advert button has risen by 60 and Decline keeps its usual gap below it.
    EXPECT_NEAR(Position("LoseDialog/Panel/Decline").y, watchAd.y + 60 - gap, 0.5f);

    // The lost state outlasts this call: it holds while the buttons move back and is clear by 0.5
    // s later.
    LoseDialog::INSTANCE->ResetAfterBonus();
    EXPECT_TRUE(LoseDialog::INSTANCE->IsGameLosted()) << "cleared only when the button is back";
    EXPECT_TRUE(Shown("InfoDialog/Panel"));
    RunSeconds(0.5);
    EXPECT_FALSE(LoseDialog::INSTANCE->IsGameLosted());
    EXPECT_FALSE(Shown("LoseDialog/Panel/WatchAd"));
}

TEST_F(EndDialogsTest, CoinsAndThePanelsLevelAreCreditedOncePerWinAndAgreeWithTheStartScreen) {
    LoadDialogs();  // an empty store: 100 coins, level 1 on the panel and the start screen
    // Looks the text up on each call, because a pointer kept from before a reload would belong to
    // a destroyed object.
    auto text = [this](const std::string& path) { return Find(path)->GetComponent<Text>()->GetText(); };
    StartRun();
    WinDialog::INSTANCE->ShowWin(10);
    WinDialog::INSTANCE->ShowWin(10);  // the bear's splash and the last wave in one frame
    // 100 + 10 = 110: the second ShowWin in the frame adds neither coins nor a level.
    EXPECT_EQ(Prefs::GetInt(InfoDialog::COINS_PREFS), 110);
    EXPECT_EQ(Prefs::GetInt(InfoDialog::CURRENT_LEVEL_PREFS), 2);
    EXPECT_EQ(text("WinDialog/Panel/Card/Reward/Amount"), "+10");
    EXPECT_TRUE(Shown("WinDialog/Panel/Card/Reward"));

    Find("WinDialog/Panel/Continue")->GetComponent<Button>()->Click();
    RunFrames(2);
    EXPECT_EQ(text("InfoDialog/Panel/Coins/Amount"), "110");
    EXPECT_EQ(text("InfoDialog/Panel/Level"), "Level 2");
    EXPECT_EQ(text("StartDialog/Menu/LevelText"), "LEVEL 2");

    // A win that earns nothing (the bear's) still moves the level, and shows no reward row.
    StartRun();
    WinDialog::INSTANCE->ShowWin(0);
    EXPECT_EQ(Prefs::GetInt(InfoDialog::COINS_PREFS), 110);
    EXPECT_FALSE(Shown("WinDialog/Panel/Card/Reward"));
    Find("WinDialog/Panel/Continue")->GetComponent<Button>()->Click();
    RunFrames(2);
    EXPECT_EQ(text("InfoDialog/Panel/Level"), "Level 3");
    EXPECT_EQ(text("StartDialog/Menu/LevelText"), "LEVEL 3");

    // A loss credits nothing.
    StartRun();
    LoseDialog::INSTANCE->ShowLose();
    EXPECT_EQ(Prefs::GetInt(InfoDialog::COINS_PREFS), 110);
    EXPECT_EQ(Prefs::GetInt(InfoDialog::CURRENT_LEVEL_PREFS), 3);
}

TEST_F(EndDialogsTest, RetryTakesTheFirstTapWhereItAppearsAndStartsTheRunNoThanksGoesToTheStartScreen) {
    LoadDialogs();
    // A finger taps the button's lower part where it shows in the dialog's first frame and lifts
    // a moment later, while the button is still coming in.
    auto tapWhereShown = [this](const std::string& path) {
        // The touch lands 70% of the way from the centre to the lower edge: for a half height of
        // 50 that is 35 below the centre. Size is unscaled, so the world scale brings it to screen
        // units.
        Vector3 at = Position(path);
        const Transform& t = Find(path)->GetTransform();
        float halfHeight = 0.5f * Find(path)->GetComponent<RectTransform>()->Size().y * t.LossyScale().y;
        Engine::Input().Press({at.x, at.y - 0.7f * halfHeight});
        RunSeconds(0.15);
        // The release is written straight into the input state; the frame after it lets the UI see
        // the finger lift.
        Engine::Input().pointerDown = false;
        Engine::Input().pointerReleased = true;
        RunFrames(1);
    };
    StartRun();
    LoseDialog::INSTANCE->ShowLose();
    RunFrames(1);
    // A Ref turns false once its object is destroyed, which shows that the level was loaded again.
    Ref<LoseDialog> first = LoseDialog::INSTANCE;
    tapWhereShown("LoseDialog/Panel/Continue");
    RunFrames(1);
    EXPECT_FALSE(first) << "the tap landed: the level was loaded again";
    RunSeconds(0.6);
    EXPECT_TRUE(GameManager::INSTANCE->IsGameRunning()) << "a retry starts the run without a start tap";
    EXPECT_EQ(Prefs::GetInt(Constants::Prefs::LEVEL_TRIES_COUNTER), 2);

    LoseDialog::INSTANCE->ShowLose();
    RunFrames(1);
    tapWhereShown("LoseDialog/Panel/Decline");
    RunFrames(1);
    // Longer than the 0.6 s a start needs, so a run that began by itself would be seen here.
    RunSeconds(1);
    EXPECT_FALSE(GameManager::INSTANCE->IsGameRunning()) << "no, thanks: the start screen waits";
    EXPECT_TRUE(Shown("StartDialog/Menu"));
}

}  // namespace
