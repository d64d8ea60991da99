// The rules' own random numbers (bags, garbage holes), kept inside the
// match so that a copy of the match carries them and nothing else (sparks,
// sounds, drawn frames, pauses) can take from them. The generator is the
// platform source's (xoshiro256**, rejection sampling for ranges,
// Fisher-Yates shuffles), run on the match's state, so the same state gives
// the same numbers.
// Uses: platform/xoshiro.h (in the source file).
#pragma once

#include <array>
#include <cstdint>

namespace plodix {

struct RuleRandom {
  // The generator's whole state. All zero is a source without a state: it
  // answers the low end of every range and leaves lists in order.
  std::array<std::uint64_t, 4> state = {};
  bool operator==(const RuleRandom&) const = default;
};

// 64 uniform bits.
std::uint64_t RuleBits(RuleRandom& random);
// Uniform integer in [lo, hi], both inclusive; lo when hi <= lo.
int RuleRange(RuleRandom& random, int lo, int hi);
// Every order of the seven piece ids equally likely.
void RuleShuffle(RuleRandom& random, std::array<std::uint8_t, 7>& ids);

}  // namespace plodix
