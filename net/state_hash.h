// One number for the whole game state both machines of an online game must
// agree on: every rule field of the match (game/match_fields.h: wells,
// falling pieces with their turn, hold boxes, queues, scores, garbage, combo
// bonus, clears under way, lock-delay fields, gravity timers, mode, state,
// handling) and the match's own random state.
// Uses: game/match_fields.h.
#pragma once

#include <cstdint>

namespace plodix::net {

std::uint64_t GameStateHash();

}  // namespace plodix::net
