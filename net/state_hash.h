// One number for the whole game state both machines of an online game must
// agree on: every field of the match (game/match_fields.h: wells, falling
// pieces with their turn, hold boxes, queues, scores, garbage, combo bonus,
// clears under way, lock-delay fields, gravity timers, mode, state,
// handling, the keys as held in the previous frame, the menus' cursors, the
// frame count, the summary's counts) and the match's own random state.
// Uses: game/match_fields.h.
#pragma once

#include <array>
#include <cstdint>

namespace plodix {
struct Match;
}

namespace plodix::net {

// A match (which holds its own random state).
std::uint64_t MatchStateHash(const Match& match);

}  // namespace plodix::net
