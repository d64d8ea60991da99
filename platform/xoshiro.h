// The generator of the game's random numbers over a state held by its
// owner (the platform's source, the match's own): 64 uniform bits
// (xoshiro256**), and a uniform integer in [lo, hi] by rejection sampling
// (lo when hi <= lo). The all-zero state is the one it never leaves.
// Uses: nothing else of the game.
#pragma once

#include <array>
#include <cstdint>

namespace plodix {

using XoshiroState = std::array<std::uint64_t, 4>;

inline std::uint64_t XoshiroNext(XoshiroState& s) {
  const auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

inline int XoshiroRange(XoshiroState& s, int lo, int hi) {
  if (hi <= lo) return lo;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
  // Rejection sampling keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do r = XoshiroNext(s); while (r >= limit);
  return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

}  // namespace plodix
