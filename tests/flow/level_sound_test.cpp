// The shipped game played headless: its sounds start as in a window run (the start tap's click, the
// voices that hold it), yet nothing synthesizes them, since nothing headless mixes.

#include <gtest/gtest.h>

#include <cstdlib>

#include "child_check.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/engine.h"
#include "engine/input/input_script.h"
#include "engine_fixture.h"
#include "flow/game_manager.h"

namespace {

class LevelSoundTest : public EngineFixture {
protected:
    LevelSoundTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }
};

// The bank is made once per process, so the run goes in a fresh one (child_check.h).
TEST_F(LevelSoundTest, AHeadlessLevelRunStartsItsSoundsWithoutSynthesizingThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LoadScene("Game");
            RunFrames(2);
            if (!GameManager::INSTANCE)
                FailInChild("the game scene did not load");
            InputScript script;
            script.AddTap(0.5, "StartButton");
            Engine::PlayInputScript(&script);
            RunSeconds(3);
            Engine::PlayInputScript(nullptr);
            AudioModule& audio = *AudioModule::Active();
            if (audio.StartCount() == 0 || !audio.IsPlaying(SoundEffect::Click))
                FailInChild("the start tap played no click");
            if (SoundBank::IsMade())
                FailInChild("a headless level run synthesized the sound bank");
            Engine::Shutdown();  // the child ends here, without the fixture's tear-down
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
