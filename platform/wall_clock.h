// The time of day, for what the player reads or files are named by, and the
// machine's own steady clock, for what runs in real time whatever the game's
// clock does (an online session's timeouts); never for play, which runs on
// the frame clock of platform.h.
// Uses: nothing else of the game.
#pragma once

#include <cstdint>
#include <string>

namespace plodix {

// Now in UTC as "YYYY-MM-DDTHH:MM:SSZ"; empty when the machine cannot say.
std::string UtcTimeText();

// Now in local time as "YYYYMMDD-HHMMSS".
std::string LocalTimeStamp();

// Milliseconds of the machine's steady clock (from an arbitrary start).
std::int64_t SteadyMs();

}  // namespace plodix
