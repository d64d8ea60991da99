#include "net/state_hash.h"

#include "game/match_fields.h"
#include "game/player.h"

namespace plodix::net {

std::uint64_t GameStateHash() {
  Fnv64 h;
  h.AddMatch(TheMatch);
  return h.h;
}

}  // namespace plodix::net
