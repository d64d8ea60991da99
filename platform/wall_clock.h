// The time of day, for what the player reads or files are named by (never
// for play, which runs on the frame clock of platform.h).
// Uses: nothing else of the game.
#pragma once

#include <string>

namespace plodix {

// Now in UTC as "YYYY-MM-DDTHH:MM:SSZ"; empty when the machine cannot say.
std::string UtcTimeText();

// Now in local time as "YYYYMMDD-HHMMSS".
std::string LocalTimeStamp();

}  // namespace plodix
