// Who plays each side of a game: a person at this machine, the computer at
// one of its levels, or a person on another machine. The records, the state
// dump and the replays name them; the layers above set them (the command
// line, the menus, an online session).
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace plodix {

enum class PlayerKind { kHuman, kEasy, kNormal, kHard, kOnline };

// "human", "easy", "normal", "hard", "online".
std::string_view PlayerKindName(PlayerKind kind);
// The kind of a name given by PlayerKindName, or nothing.
std::optional<PlayerKind> PlayerKindFromName(std::string_view name);
inline bool IsComputer(PlayerKind kind) {
  return kind == PlayerKind::kEasy || kind == PlayerKind::kNormal || kind == PlayerKind::kHard;
}

// Player 1's kind at [0], player 2's at [1]; both kHuman at start.
extern std::array<PlayerKind, 2> PlayerKinds;
void ResetPlayerKinds();

}  // namespace plodix
