// The sound mix as a player would hear it, rendered into a buffer: every effect is heard, the
// mute switch silences everything at once, playing allocates nothing, and no device is opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_module.h"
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

}  // namespace
