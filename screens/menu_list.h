// The vertical menu list of the main, pause and game-over menus: the selected
// entry is drawn at double size at a fixed point while the list slides around
// it, growing and shrinking over MenuHighlightTween when the cursor moves.
// One selection is shared by all lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plodix {

using MenuList = std::vector<std::u16string>;

extern MenuList MainMenuEntries;      // "Play solo mode" ... "Exit"
extern MenuList PauseMenuEntries;     // "Resume", "Restart", "Main menu", "Exit"
extern MenuList GameOverMenuEntries;  // "Rematch", "Main menu", "Exit"

extern std::int64_t MenuSelection;
extern std::int64_t MenuPreviousSelection;

// Selects an entry; with animate the change grows in over MenuHighlightTween.
void SelectMenuEntry(std::int64_t index, bool animate);

// Queues the list with its selected entry at (x, y), then the restart notice
// while RestartNeeded is set.
void DrawMenuList(const MenuList& list, int x, int y);

// Selection back to entry 0, settled (tests).
void ResetMenuList();

}  // namespace plodix
