#pragma once
/// Sound: short synthesized effects, and a quiet music loop under them (made once, before the
/// first mix: when a sound card opens, or when a test first renders).
/// A window run plays them through the sound card; headless runs and tests open no device and
/// mix only when asked. Muting silences effects and music at once (the stored "Sound" switch).
///
///     Audio::Play(SoundEffect::Kick);
///     Audio::Play(SoundEffect::Click, 0.5f);  // half as loud
///     Audio::SetMuted(!isSound);
///
/// Playing takes one of a fixed set of voices and allocates nothing; when every voice is busy the
/// oldest one is cut.

/// The game's effects, each a short synthesized sound.
enum class SoundEffect : int {
    Kick,           // the character kicks an item
    ItemHitsBot,    // a falling item meets a climbing bot
    BotFalls,       // a bot drops off as a ragdoll
    PlayerStrike,   // the character's blow
    BotStrike,      // a bot's blow
    BatteryPicked,  // a battery lands on the character's back
    BatteryHanded,  // a battery goes to the bear
    BearWakes,
    Splash,  // the bear's landing
    Win,
    Lose,
    Click,  // a button
    Count
};

namespace Audio {
/// Starts `effect` at `volume` (1 = as made); nothing while muted.
void Play(SoundEffect effect, float volume = 1);
/// Silences (or brings back) every effect and the music; muting also cuts what is playing.
void SetMuted(bool muted);
bool IsMuted();
}  // namespace Audio
