/*
 * Implements SeededRandom over a xoshiro state. Seed expands one 64-bit seed into the four state
 * words through SplitMix. Draws and ranges go through the xoshiro helpers. The whole state can be
 * saved and restored for replays.
 */
#include "platform/random.h"

#include <random>
#include <utility>

namespace plodix {
namespace {
// Each call advances *x by a fixed step before mixing it, so the four state words come from
// successive counter values.
std::uint64_t SplitMix(std::uint64_t* x) {
  std::uint64_t z = (*x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void SeededRandom::Seed(std::uint64_t seed) {
  for (auto& s : s_) s = SplitMix(&seed);
}

bool SeededRandom::SaveState(std::array<std::uint64_t, 4>* state) const {
  *state = s_;
  return true;
}

bool SeededRandom::RestoreState(const std::array<std::uint64_t, 4>& state) {
  // The all-zero state is the one this generator never leaves.
  if ((state[0] | state[1] | state[2] | state[3]) == 0) return false;
  s_ = state;
  return true;
}

std::uint64_t SeededRandom::Next() { return XoshiroNext(s_); }

int SeededRandom::Range(int lo, int hi) { return XoshiroRange(s_, lo, hi); }

void SeededRandom::Shuffle(std::vector<int>* list) {
  // Fisher-Yates: every order equally likely.
  for (int i = static_cast<int>(list->size()) - 1; i > 0; --i) {
    std::swap((*list)[i], (*list)[Range(0, i)]);
  }
}

// The first draw fills the high 32 bits and the second is XORed into the low bits.
std::uint64_t OsSeed() {
  std::random_device rd;
  return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

}  // namespace plodix
