// Placeholder until this screen lands: draws nothing and stays.
#include "screens/main_menu.h"

namespace plodix {

int MainMenuScreen() { return 0; }

}  // namespace plodix
