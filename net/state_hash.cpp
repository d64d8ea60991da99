#include "net/state_hash.h"

#include "game/match_fields.h"
#include "game/player.h"
#include "platform/services.h"

namespace plodix::net {
namespace {

// FNV-1a over 64-bit words.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  }
};

}  // namespace

std::uint64_t GameStateHash() {
  Hasher h;
  VisitMatchFields(TheMatch, [&h](auto value) { h.Add(static_cast<std::uint64_t>(value)); });
  RandomSnapshot random{};
  SaveRandomState(&random);
  for (std::uint64_t v : random) h.Add(v);
  return h.h;
}

}  // namespace plodix::net
