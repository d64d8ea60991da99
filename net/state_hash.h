// One number for the whole game state both machines of an online game must
// agree on: both wells, the falling pieces, hold boxes, queues, scores,
// garbage, the gravity timers, the game state and the random source's state.
// Uses: game/player.h, media (which sprite a settled cell shows), platform
// (the random state).
#pragma once

#include <cstdint>

namespace plodix::net {

std::uint64_t GameStateHash();

}  // namespace plodix::net
