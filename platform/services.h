// The platform services in use as plain calls: the clock, random ranges (the
// rules' source and a cosmetic one) and sounds. Every caller goes through these rather than through Plat() itself.
// Uses platform/platform.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plodix {

// Milliseconds on the platform's clock.
std::int64_t NowMs();

// The random source's whole state, to start a game again from the same
// point; false when the source has none.
using RandomSnapshot = std::array<std::uint64_t, 4>;
bool SaveRandomState(RandomSnapshot* state);
bool RestoreRandomState(const RandomSnapshot& state);

// The cosmetic random source: what is only seen or heard (sparks, sound
// picks) takes from it, so the rules' source serves the rules alone and the
// pieces never depend on how many frames were drawn or how long a pause
// lasted. Uniform integer in [lo, hi].
int CosmeticRange(int lo, int hi);
// Seeds the cosmetic source from the rules' source as it stands, without
// taking a number from it, so a seeded or replayed game sees the same sparks
// again; a rules' source without a state seeds it with a fixed value.
void SeedCosmeticRandom();
// The cosmetic source back at its start-up seed.
void ResetCosmeticRandom();

// A sound from a file, 0 when it cannot be loaded.
SoundId LoadSoundFile(const std::string& path);
// The calls below do nothing for sound 0 (a missing or undecodable file).
void SetSoundVolume(SoundId sound, int percent);
// Plays once.
void PlaySound(SoundId sound);
// Plays in a loop until stopped.
void LoopSound(SoundId sound);
void StopSound(SoundId sound);

}  // namespace plodix
