// The vertical menu list of the main, pause and game-over menus: the selected
// entry is drawn at double size at a fixed point while the list slides around
// it, growing and shrinking over MenuHighlightTween when the cursor moves.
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

// Queues the list with its selected entry at (x, y), then the restart notice
// while RestartNeeded is set.
void DrawMenuList(const MenuList& list, int x, int y);

// Selection back to entry 0, settled (tests).
void ResetMenuList();

}  // namespace plodix
