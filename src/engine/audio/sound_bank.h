#pragma once
/// The game's sounds, made from oscillators, noise and envelopes: every effect and the music loop
/// as mono float samples, synthesized once per process, on first use, and shared by every engine run.

#include <vector>

#include "platform/audio.h"

namespace SoundBank {
constexpr int SAMPLE_RATE = 44100;

const std::vector<float>& Effect(SoundEffect effect);
/// A few bars of soft chords and a bass line that loop without a seam.
const std::vector<float>& Music();
/// Synthesizes the bank now, if it is not made yet (a window run does so before its sound card
/// starts pulling, so the card's thread never synthesizes).
void Prepare();
/// Whether the bank has been synthesized in this process.
bool IsMade();
}  // namespace SoundBank
