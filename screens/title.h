// Title screen: "PLODIX 2" assembled letter by letter in the plain font, shown
// three times, then handed over to the main menu. Escape skips it.
#pragma once

#include <cstdint>

namespace plodix {

// 0 before the first frame, then 1 to 8.
extern std::int64_t TitlePhase;
// Clock reading (ms) when the current phase began.
extern std::int64_t TitlePhaseStart;

// Handler of the title state: 1 when the title is over, else 0.
int TitleScreen();

// Back to the state before the first frame (tests).
void ResetTitleScreen();

}  // namespace plodix
