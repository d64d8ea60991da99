/*
 * Reduces a whole match to one 64-bit number through Fnv64's AddMatch.
 */
#include "net/state_hash.h"

#include "game/match_fields.h"

namespace plodix::net {

std::uint64_t MatchStateHash(const Match& match) {
  Fnv64 h;
  h.AddMatch(match);
  return h.h;
}

}  // namespace plodix::net
