/*
 * Runs the platform's xoshiro functions on the match's own state, so each draw advances only that
 * state.
 */
#include "game/rule_random.h"

#include <utility>

#include "platform/xoshiro.h"

namespace plodix {

namespace {
bool Stateless(const RuleRandom& random) {
  const auto& s = random.state;
  return (s[0] | s[1] | s[2] | s[3]) == 0;
}
}  // namespace

std::uint64_t RuleBits(RuleRandom& random) { return XoshiroNext(random.state); }

int RuleRange(RuleRandom& random, int lo, int hi) {
  if (Stateless(random)) return lo;
  return XoshiroRange(random.state, lo, hi);
}

void RuleShuffle(RuleRandom& random, std::array<std::uint8_t, 7>& ids) {
  if (Stateless(random)) return;
  // Fisher-Yates from the last slot down: slot i swaps with a slot drawn from 0..i inclusive, and
  // the loop stops at 1 because slot 0 is then already settled.
  for (int i = static_cast<int>(ids.size()) - 1; i > 0; --i) {
    std::swap(ids[i], ids[RuleRange(random, 0, i)]);
  }
}

}  // namespace plodix
