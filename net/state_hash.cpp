#include "net/state_hash.h"

#include "game/match_fields.h"
#include "game/player.h"
#include "platform/services.h"

namespace plodix::net {

std::uint64_t GameStateHash() {
  Fnv64 h;
  h.AddMatch(TheMatch);
  RandomSnapshot random{};
  SaveRandomState(&random);
  for (std::uint64_t v : random) h.Add(v);
  return h.h;
}

}  // namespace plodix::net
