#include "screens/menu_list.h"

namespace plodix {

MenuList MainMenuEntries = {u"Play solo mode", u"Play VS mode", u"Options", u"Credit", u"Exit"};
MenuList PauseMenuEntries = {u"Resume", u"Restart", u"Main menu", u"Exit"};
MenuList GameOverMenuEntries = {u"Rematch", u"Main menu", u"Exit"};

std::int64_t MenuSelection = 0;
std::int64_t MenuPreviousSelection = 0;

void SelectMenuEntry(std::int64_t index, bool) {
  MenuPreviousSelection = MenuSelection;
  MenuSelection = index;
}
void DrawMenuList(const MenuList&, int, int) {}
void ResetMenuList() { MenuSelection = MenuPreviousSelection = 0; }

}  // namespace plodix
