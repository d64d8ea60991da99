#include "screens/credits.h"

namespace plodix {

TextObject* CreditsText = nullptr;

void BuildCreditsText() {}
int CreditsScreen() { return 0; }

void ResetCreditsScreen() { CreditsText = nullptr; }

}  // namespace plodix
