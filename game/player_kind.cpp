/*
 * Maps each player kind to its lowercase name and back, and holds both players' kinds, which start
 * and reset as human.
 */
#include "game/player_kind.h"

namespace plodix {

std::array<PlayerKind, 2> PlayerKinds = {PlayerKind::kHuman, PlayerKind::kHuman};

namespace {
constexpr std::array<std::string_view, 5> kNames = {"human", "easy", "normal", "hard", "online"};
}

std::string_view PlayerKindName(PlayerKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // An index past the five names falls back to "human" instead of reading past the array.
  return index < kNames.size() ? kNames[index] : "human";
}

std::optional<PlayerKind> PlayerKindFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // The names follow the enum's order, so position i casts to the kind with value i.
    if (kNames[i] == name) return static_cast<PlayerKind>(i);
  }
  return std::nullopt;
}

void ResetPlayerKinds() { PlayerKinds = {PlayerKind::kHuman, PlayerKind::kHuman}; }

}  // namespace plodix
