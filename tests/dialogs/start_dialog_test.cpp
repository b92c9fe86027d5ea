/*
 * Checks the start screen from a tap, key or direct call to the reported start of the run.
 * StartGame begins a 0.5 s fade, the run goes live when the fade ends, and the level_start report
 * follows one second later unless a loss brings it forward. The tests step through these delays
 * with RunSeconds and read the results from GameManager, the saved prefs and the recorded
 * analytics events. Prefs have to be set before LoadDialogs for the menu to show them.
 */
#include <gtest/gtest.h>

#include "dialogs_fixture.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "ui/lose_dialog.h"

namespace {

TEST_F(DialogsTest, TheStartScreenShowsTheLevelAndStartsTheRunOnceAfterItsFade) {
    Prefs::SetInt(Constants::Prefs::LEVEL_COUNTER, 12);
    Prefs::SetInt(Constants::Prefs::LEVEL_ID, 3);
    LoadDialogs();
    EXPECT_EQ(Find("StartDialog/Menu/LevelText")->GetComponent<Text>()->GetText(), "LEVEL 12");
    EXPECT_TRUE(Shown("StartDialog/Menu"));

    Find("StartDialog/Menu/StartButton")->GetComponent<Button>()->Click();
    RunSeconds(0.2);
    StartDialog::INSTANCE->StartGame();  // the stick pressed during the fade changes nothing
    EXPECT_FALSE(GameManager::INSTANCE->IsGameRunning());
    // 0.2 + 0.32 = 0.52 s, just past the fade. Had the second StartGame restarted the fade, it
    // would end at 0.7 s and the run would not be on yet.
    RunSeconds(0.32);
    EXPECT_TRUE(GameManager::INSTANCE->IsGameRunning()) << "the run starts when the 0.5 s fade is over";
    EXPECT_TRUE(StartDialog::INSTANCE->IsGameStarted());
    EXPECT_FALSE(Shown("StartDialog/Menu"));
    EXPECT_EQ(Prefs::GetInt(Constants::Prefs::LEVEL_TRIES_COUNTER), 1);

    RunSeconds(0.95);
    EXPECT_EQ(Reports("level_start"), 0) << "reported one second after the run starts";
    RunSeconds(0.1);
    ASSERT_EQ(Reports("level_start"), 1);
    const AnalyticsEvent* start = LastReport("level_start");
    // The parameters are read by position: level counter, level id as text, then the number of
    // tries.
    EXPECT_EQ(std::get<int64_t>(start->parameters[0].value), 12);
    EXPECT_EQ(std::get<std::string>(start->parameters[1].value), "level_3");
    EXPECT_EQ(std::get<int64_t>(start->parameters[2].value), 1);
    StartDialog::INSTANCE->StartGame();
    // Longer than the fade and the report delay together, so a second start would have shown
    // itself by now.
    RunSeconds(3);
    EXPECT_EQ(Reports("level_start"), 1);
    EXPECT_EQ(Prefs::GetInt(Constants::Prefs::LEVEL_TRIES_COUNTER), 1);
}

TEST_F(DialogsTest, ARunLostWithinItsFirstSecondReportsItsStartFirstAndOnlyOnce) {
    LoadDialogs();
    StartDialog::INSTANCE->StartGame();
    RunSeconds(0.7);  // past the fade: the run is on, its start report is due 1 s later
    ASSERT_TRUE(GameManager::INSTANCE->IsGameRunning());
    LoseDialog::INSTANCE->ShowLose();
    ASSERT_EQ(sink->events.size(), 2u);
    EXPECT_EQ(sink->events[0].name, "level_start");
    EXPECT_EQ(sink->events[1].name, "level_finish");
    // Runs to about 2.7 s, well past the 1.5 s at which the delayed report was due.
    RunSeconds(2);
    EXPECT_EQ(Reports("level_start"), 1) << "the delayed report does not come again";
}

TEST_F(DialogsTest, ThePromptPulsesAndTheBackgroundFadesOut) {
    LoadDialogs();
    Transform& prompt = Find("StartDialog/Menu/Prompt")->GetTransform();
    float start = prompt.LocalScale().x;
    RunSeconds(0.6);
    EXPECT_NEAR(prompt.LocalScale().x, start * 1.2f, 0.03f);
    RunSeconds(0.6);
    EXPECT_NEAR(prompt.LocalScale().x, start, 0.03f);
    StartDialog::INSTANCE->StartGame();
    // Read shortly before the 0.5 s fade ends, while the menu is still up.
    RunSeconds(0.45);
    EXPECT_LT(Find("StartDialog/Menu/Background")->GetComponent<Image>()->GetColor().a, 0.1f);
}

TEST_F(DialogsTest, SpaceOrEnterStartsTheRunLikeATap) {
    LoadDialogs();
    Engine::Input().confirmPressed = true;  // Space, Enter or a controller's main button
    RunSeconds(0.6);
    EXPECT_TRUE(GameManager::INSTANCE->IsGameRunning());
    EXPECT_FALSE(Shown("StartDialog/Menu"));
}

}  // namespace
