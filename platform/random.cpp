#include "platform/random.h"

#include <random>
#include <utility>

namespace plodix {
namespace {
std::uint64_t SplitMix(std::uint64_t* x) {
  std::uint64_t z = (*x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void SeededRandom::Seed(std::uint64_t seed) {
  for (auto& s : s_) s = SplitMix(&seed);
}

bool SeededRandom::SaveState(std::array<std::uint64_t, 4>* state) const {
  for (int i = 0; i < 4; ++i) (*state)[i] = s_[i];
  return true;
}

bool SeededRandom::RestoreState(const std::array<std::uint64_t, 4>& state) {
  // The all-zero state is the one this generator never leaves.
  if ((state[0] | state[1] | state[2] | state[3]) == 0) return false;
  for (int i = 0; i < 4; ++i) s_[i] = state[i];
  return true;
}

std::uint64_t SeededRandom::Next() {
  const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int SeededRandom::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
  // Rejection sampling keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do r = Next(); while (r >= limit);
  return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

void SeededRandom::Shuffle(std::vector<int>* list) {
  // Fisher-Yates: every order equally likely.
  for (int i = static_cast<int>(list->size()) - 1; i > 0; --i) {
    std::swap((*list)[i], (*list)[Range(0, i)]);
  }
}

std::uint64_t OsSeed() {
  std::random_device rd;
  return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

}  // namespace plodix
