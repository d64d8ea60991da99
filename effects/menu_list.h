// The vertical menu list of the main, pause and game-over menus: the selected
// entry is drawn at double size at a fixed point while the list slides around
// it, growing and shrinking over MenuHighlightTween when the cursor moves;
// and the restart notice of the screens around the game.
// One selection is shared by all lists (kept in TheEffects).
// Uses: effects/effects.h (the state record), media (fonts, the highlight
// tween), font, scene, tween, input/settings.h (RestartNeeded).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/effects.h"

namespace plodix {

// A list of single-line UTF-8 entries, owned by the caller (the lists of the
// three menus are MainMenuEntries, PauseMenuEntries and GameOverMenuEntries of
// game/player.h).
using MenuList = std::vector<std::string>;

inline std::int64_t& MenuSelection = TheEffects.menuSelection;
inline std::int64_t& MenuPreviousSelection = TheEffects.menuPreviousSelection;

// Selects an entry; with animate the change grows in over MenuHighlightTween.
void SelectMenuEntry(std::int64_t index, bool animate);

// Queues the list with its selected entry at (x, y).
void DrawMenuList(const MenuList& list, int x, int y);

// Queues "Please restart the game to apply change" in red at the lower left
// while RestartNeeded is set. The main menu and the options screen show it;
// the game's own menus do not, so it never lies over a well.
void DrawRestartNotice();

// Selection back to entry 0, settled (tests).
void ResetMenuList();

}  // namespace plodix
