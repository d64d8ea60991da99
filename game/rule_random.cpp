#include "game/rule_random.h"

#include <utility>

namespace plodix {

namespace {
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
bool Stateless(const RuleRandom& random) {
  const auto& s = random.state;
  return (s[0] | s[1] | s[2] | s[3]) == 0;
}
}  // namespace

std::uint64_t RuleBits(RuleRandom& random) {
  auto& s = random.state;
  const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

int RuleRange(RuleRandom& random, int lo, int hi) {
  if (hi <= lo || Stateless(random)) return lo;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
  // Rejection sampling keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t r;
  do r = RuleBits(random); while (r >= limit);
  return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

void RuleShuffle(RuleRandom& random, std::array<std::uint8_t, 7>& ids) {
  if (Stateless(random)) return;
  for (int i = static_cast<int>(ids.size()) - 1; i > 0; --i) {
    std::swap(ids[i], ids[RuleRange(random, 0, i)]);
  }
}

}  // namespace plodix
