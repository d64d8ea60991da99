// Title screen: "PLODIX 2" assembled letter by letter in the plain font, shown
// three times, then handed over to the main menu. Escape skips it.
// Uses: screens/screens_state.h, font, input (actions), scene, media, platform
// (clock).
#pragma once

#include <cstdint>

#include "screens/screens_state.h"

namespace plodix {

// 0 before the first frame, then 1 to 8.
inline std::int64_t& TitlePhase = TheScreens.titlePhase;
// Clock reading (ms) when the current phase began.
inline std::int64_t& TitlePhaseStart = TheScreens.titlePhaseStart;

// Handler of the title state: 1 when the title is over, else 0.
int TitleScreen();

// Back to the state before the first frame (tests).
void ResetTitleScreen();

}  // namespace plodix
