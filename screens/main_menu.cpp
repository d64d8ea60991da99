#include "screens/main_menu.h"

namespace plodix {

std::int64_t MainMenuIndex = 0;
TextObject* MenuDescription = nullptr;
int MenuUpLatch = 0;
int MenuDownLatch = 0;

void BuildMenuDescription() {}
int MainMenuScreen() { return 0; }

void ResetMainMenu() {
  MainMenuIndex = 0;
  MenuDescription = nullptr;
  MenuUpLatch = 0;
  MenuDownLatch = 0;
}

}  // namespace plodix
