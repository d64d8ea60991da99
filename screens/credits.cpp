// Placeholder until this screen lands: draws nothing and stays.
#include "screens/credits.h"

namespace plodix {

void BuildCreditsText() {}
int CreditsScreen() { return 0; }

}  // namespace plodix
