#include "net/state_hash.h"

#include "game/match_fields.h"
#include "game/player.h"

namespace plodix::net {

std::uint64_t MatchStateHash(const Match& match, const std::array<std::uint64_t, 4>& random) {
  Fnv64 h;
  h.AddMatch(match);
  for (std::uint64_t v : random) h.Add(v);
  return h.h;
}

std::uint64_t GameStateHash() { return MatchStateHash(TheMatch, {}); }

}  // namespace plodix::net
