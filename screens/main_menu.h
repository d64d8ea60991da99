// Main menu: the hub between title, games, options and credits.
// Uses: screens/screens_state.h, screens/game_screen.h (NewGame),
// screens/screen_hooks.h ("Exit"), effects/menu_list.h, game (GameMode and the
// entries, player kinds), input (actions), font, scene, media.
#pragma once

#include <cstdint>

#include "game/player_kind.h"
#include "screens/screens_state.h"

namespace plodix {

struct TextObject;

// Cursor, 0 to 4; kept for the whole run (the game sets it to 0 on return).
inline std::int64_t& MainMenuIndex = TheScreens.mainMenuIndex;
// Title line plus the animated description of the selected entry; null until
// built and after a game was started.
inline TextObject*& MenuDescription = TheScreens.menuDescription;
inline int& MenuUpLatch = TheScreens.menuUpLatch;
inline int& MenuDownLatch = TheScreens.menuDownLatch;

// (Re)builds MenuDescription for the current MainMenuIndex.
void BuildMenuDescription();

// Handler of the main-menu state: 0 stay, 1 a game was started, 2 options,
// 3 credits, 5 the online lobby was opened (versus against "Online game"). "Exit" ends the program through ExitProgram.
int MainMenuScreen();

// The opponent of a versus game, chosen on the main menu: with the cursor on
// the versus entry, Left and Right go through the list below (shown under the
// entry's description); choosing the entry starts the game against it. The
// list starts at "Another player", so the entry works as it always did.
struct VersusOpponent {
  const char* label;
  PlayerKind kind;
};
inline constexpr VersusOpponent kVersusOpponents[] = {
    {"Another player", PlayerKind::kHuman},
    {"Computer: easy", PlayerKind::kEasy},
    {"Computer: normal", PlayerKind::kNormal},
    {"Computer: hard", PlayerKind::kHard},
    {"Online game", PlayerKind::kOnline},  // opens the online lobby
};
// The index into kVersusOpponents chosen now.
int VersusOpponentIndex();
// Chooses the entry of that kind (the command line's player 2).
void SetVersusOpponent(PlayerKind kind);

// Cursor 0, latches clear, description freed, opponent "Another player"
// (tests).
void ResetMainMenu();

}  // namespace plodix
