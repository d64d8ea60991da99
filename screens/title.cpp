// Placeholder until this screen lands: draws nothing and stays.
#include "screens/title.h"

namespace plodix {

int TitleScreen() { return 0; }

}  // namespace plodix
