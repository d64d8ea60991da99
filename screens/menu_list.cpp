/*
 * Keeps the one shared selection and the selection before it; drawing does nothing here and
 * animate is ignored.
 */
#include "screens/menu_list.h"

namespace plodix {

std::int64_t MenuSelection = 0;
std::int64_t MenuPreviousSelection = 0;

void SelectMenuEntry(std::int64_t index, bool) {
  MenuPreviousSelection = MenuSelection;
  MenuSelection = index;
}
void DrawMenuList(const MenuList&, int, int) {}
void ResetMenuList() { MenuSelection = MenuPreviousSelection = 0; }

}  // namespace plodix
