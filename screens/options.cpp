// Placeholder until this screen lands: draws nothing and stays.
#include "screens/options.h"

namespace plodix {

void SetUpOptionsScreen() {}
int OptionsScreen() { return 0; }

}  // namespace plodix
