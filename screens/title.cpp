#include "screens/title.h"

namespace plodix {

std::int64_t TitlePhase = 0;
std::int64_t TitlePhaseStart = 0;

int TitleScreen() { return 0; }

void ResetTitleScreen() {
  TitlePhase = 0;
  TitlePhaseStart = 0;
}

}  // namespace plodix
