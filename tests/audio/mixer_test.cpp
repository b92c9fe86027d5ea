// The sound mix as a player would hear it, rendered into a buffer: every effect is heard, the
// mute switch silences everything at once, playing allocates nothing, and no device is opened.
// The sound bank is made only when something mixes: a headless run that renders nothing starts its
// voices without synthesizing, a run with a sound card synthesizes before the card pulls.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "child_check.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/sound_bank.h"
#include "engine_fixture.h"
#include "heap_counter.h"
#include "platform/audio.h"

namespace {

class MixerTest : public EngineFixture {
protected:
    /// The loudest sample of the next `frames` stereo frames.
    float Peak(int frames = 8192) {
        buffer.assign(2 * static_cast<size_t>(frames), 1.0f);
        AudioModule::Active()->Render(buffer.data(), frames);
        float peak = 0;
        for (float v : buffer)
            peak = std::max(peak, std::fabs(v));
        return peak;
    }
    std::vector<float> buffer;
};

constexpr float AUDIBLE = 0.02f;

TEST_F(MixerTest, EveryEffectIsHeardAndThenFadesToSilence) {
    ASSERT_NE(AudioModule::Active(), nullptr);
    EXPECT_FALSE(AudioModule::Active()->HasDevice()) << "a headless run opens no sound card";
    EXPECT_LT(Peak(), 1e-6f) << "no music and nothing played yet";
    for (int i = 0; i < static_cast<int>(SoundEffect::Count); ++i) {
        Audio::Play(static_cast<SoundEffect>(i));
        EXPECT_GT(Peak(), AUDIBLE) << "effect " << i;
        // Every effect is shorter than two seconds.
        Peak(2 * 44100);
        EXPECT_LT(Peak(), 1e-6f) << "effect " << i << " still sounds";
    }
}

TEST_F(MixerTest, MutingSilencesWhatPlaysAndWhatIsStartedUntilSwitchedBack) {
    Audio::Play(SoundEffect::Splash);
    Audio::Play(SoundEffect::BearWakes);
    EXPECT_GT(Peak(1024), AUDIBLE);

    Audio::SetMuted(true);
    EXPECT_TRUE(Audio::IsMuted());
    EXPECT_EQ(Peak(1024), 0.0f) << "the sounds already playing are cut";
    Audio::Play(SoundEffect::Kick);
    Audio::Play(SoundEffect::Win, 2);
    EXPECT_EQ(Peak(), 0.0f);

    Audio::SetMuted(false);
    EXPECT_FALSE(Audio::IsMuted());
    EXPECT_EQ(Peak(), 0.0f) << "what was started while muted does not come back";
    Audio::Play(SoundEffect::Kick);
    EXPECT_GT(Peak(), AUDIBLE);
}

TEST_F(MixerTest, ManySoundsAtOnceStayInRangeAndAllocateNothing) {
    if (!HeapCounter::Enabled())
        GTEST_SKIP() << "no heap counter under the sanitizers";
    Peak(2048);  // the sound bank is made on first use, and the buffer sized
    HeapCounter::Reset();
    // More starts than voices: the oldest are cut, the newest are heard.
    for (int i = 0; i < 3 * Mixer::VOICES; ++i)
        Audio::Play(i % 2 ? SoundEffect::Splash : SoundEffect::Kick, 4);
    float peak = Peak(2048);
    EXPECT_EQ(HeapCounter::Count(), 0u);
    EXPECT_GT(peak, AUDIBLE);
    EXPECT_LE(peak, 1.0f) << "loud sums are bent under full scale, not wrapped";
}

// The bank is made once per process, so each of these runs in a fresh one (child_check.h).
TEST_F(MixerTest, AHeadlessRunStartsItsSoundsWithoutSynthesizingThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (SoundBank::IsMade())
                FailInChild("the bank was made before anything played");
            AudioModule& audio = *AudioModule::Active();
            Audio::Play(SoundEffect::Kick);
            Audio::Play(SoundEffect::BotFalls, 0.7f);
            RunSeconds(1.0);
            Audio::Play(SoundEffect::Click);
            RunFrames(10);
            if (audio.StartCount() != 3)
                FailInChild("every start is counted");
            if (!audio.IsPlaying(SoundEffect::Kick) || !audio.IsPlaying(SoundEffect::BotFalls) ||
                !audio.IsPlaying(SoundEffect::Click) || audio.IsPlaying(SoundEffect::Win))
                FailInChild("the voices hold the effects asked for");
            if (SoundBank::IsMade())
                FailInChild("frames without a mix synthesized the bank");
            // The first mix makes the bank, and hears what was started before it.
            if (Peak(1024) <= AUDIBLE)
                FailInChild("the sounds started before the first mix are not heard");
            if (!SoundBank::IsMade())
                FailInChild("the mix did not make the bank");
            Engine::Shutdown();  // the child ends here, without the fixture's tear-down
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SoundCardTest, ARunWithASoundCardSynthesizesFirstAndTheCardMixesWhatPlays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (SoundBank::IsMade())
                FailInChild("the bank was made before the module started");
            EngineConfig config;
            config.display = Display::Window;
            AudioModule audio;
            audio.Init(config);
            if (!audio.HasDevice())
                FailInChild("the dummy sound card did not open");
            if (!SoundBank::IsMade())
                FailInChild("the bank must be made before the card's thread pulls from it");
            audio.Play(SoundEffect::Kick, 1);
            if (audio.PlayingVoices() != 1 || !audio.IsPlaying(SoundEffect::Kick))
                FailInChild("the kick is not playing");
            // The card's thread mixes the 0.18 s kick to its end, which frees its voice.
            for (int i = 0; i < 500 && audio.PlayingVoices() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (audio.PlayingVoices() != 0)
                FailInChild("the card never mixed the kick");
            audio.Shutdown();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
