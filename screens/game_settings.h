// The game-settings page, opened from the options screen's last entry: music
// and effects volumes, the sideways auto-repeat, the handling, and the
// rebinding of both players' keys and pad buttons. It is drawn in the
// options screen's style and driven by the menu keys and pad 0 alone; each
// change applies at once and everything is saved when the page is left.
// Uses: font, input (actions, controllers, key names, settings), media (fonts,
// sounds, volumes), scene, platform.
#pragma once

#include <cstdint>
#include <string>

#include "screens/screens_state.h"

namespace plodix {

inline bool& GameSettingsOpen = TheScreens.gameSettingsOpen;
// The selected entry (see kGameSettingsEntryCount and GameSettingsEntryLabel).
inline std::int64_t& GameSettingsCursor = TheScreens.gameSettingsCursor;
// The entry waiting for a new key or button, or -1.
inline std::int64_t& GameSettingsCapture = TheScreens.gameSettingsCapture;

// Music volume, effects volume, repeat delay, repeat interval, handling,
// player 1's seven keys, player 2's seven keys, player 1's three pad buttons,
// player 2's three, and "Back".
inline constexpr int kGameSettingsEntryCount = 26;

// The label of an entry ("Music volume", "Player 1 hard drop", "Back").
std::string GameSettingsEntryLabel(int entry);
// The value shown beside it ("80", "300 ms", "Modern", "Left arrow", "A").
std::string GameSettingsEntryValue(int entry);

// Opens the page at its first entry; what is held now acts only once let go.
void OpenGameSettings();

// Handler of the page while it is open: 1 when the player leaves it (the
// "Back" entry, Escape, or the pad's Back button), after saving.
int GameSettingsScreen();

// The page closed and its state at start-up (tests).
void ResetGameSettingsPage();

}  // namespace plodix
