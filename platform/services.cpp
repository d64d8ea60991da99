/*
 * Forwards the clock, random-state and sound calls to the services installed in Plat(), and keeps
 * a separate seeded source for cosmetic randomness. The sound calls skip sound 0. The cosmetic
 * source starts from a fixed seed, can be reseeded from the rules' source state without drawing a
 * number from it, and can be reset.
 */
#include "platform/services.h"

#include "platform/random.h"

namespace plodix {

std::int64_t NowMs() { return Plat().clock->Milliseconds(); }

bool SaveRandomState(RandomSnapshot* state) { return Plat().random->SaveState(state); }
bool RestoreRandomState(const RandomSnapshot& state) { return Plat().random->RestoreState(state); }

namespace {

// A fixed seed for the cosmetic source until a game seeds it.
constexpr std::uint64_t kCosmeticStartSeed = 0x436f736d65746963ull;

// As a function-local static it is built on first use with the fixed seed, whatever the order of
// static initialisation.
SeededRandom& Cosmetic() {
  static SeededRandom source(kCosmeticStartSeed);
  return source;
}

}  // namespace

int CosmeticRange(int lo, int hi) { return Cosmetic().Range(lo, hi); }

void SeedCosmeticRandom() {
  RandomSnapshot state{};
  std::uint64_t seed = kCosmeticStartSeed;
  // Without a saved state the seed stays at the start seed; each of the four words is folded in
  // order, so the order of the words matters.
  if (SaveRandomState(&state)) {
    // Mixed into one word; SeededRandom spreads it over its whole state.
    for (std::uint64_t word : state) seed = (seed ^ word) * 0x100000001b3ull;
  }
  Cosmetic().Seed(seed);
}

void ResetCosmeticRandom() { Cosmetic().Seed(kCosmeticStartSeed); }

SoundId LoadSoundFile(const std::string& path) { return Plat().audio->Load(path); }

void SetSoundVolume(SoundId sound, int percent) {
  // Sound 0 never reaches the audio service.
  if (sound) Plat().audio->SetVolume(sound, percent);
}

void PlaySound(SoundId sound) {
  if (sound) Plat().audio->Play(sound, false);
}

void LoopSound(SoundId sound) {
  if (sound) Plat().audio->Play(sound, true);
}

void StopSound(SoundId sound) {
  if (sound) Plat().audio->Stop(sound);
}

}  // namespace plodix
