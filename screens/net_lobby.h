// The screens of online play: the lobby ("Host a game", "Join a game",
// "Back"), the address entry of a joiner, the waiting screen, the screen
// after a game (a rematch both agree on, or leaving) and the end of a
// session with its reason.
// Uses: screens/net_match.h (the session), effects/menu_list.h, font, media,
// input (actions, keyboard and pad reading through the platform), scene.
#pragma once

#include <string>

namespace plodix {

// Shows the lobby next time OnlineScreen runs: the entry point from the
// menus, whose handler then answers 5 (the loop moves to the online screen).
void OpenOnlineLobby();
// Shows the online screen for a session already open (the command line).
void OpenOnlineSession();

// Handler of the online screen: 0 stay, 1 back to the main menu.
int OnlineScreen();

// The address being typed, for tests and the dump.
const std::string& OnlineAddressText();

// Start-up state: the lobby page, the default address, a person playing
// this machine's side.
void ResetOnlineScreens();

}  // namespace plodix
