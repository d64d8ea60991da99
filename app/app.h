// The application frame: the top-level screen state machine, the main loop
// and the way out of the program.
#pragma once

#include <functional>

namespace plodix {

// Current top-level screen: 0 title, 1 main menu, 2 game, 3 options, 4 credits.
extern int AppState;

// Releases the platform services.
void Shutdown();

// The "Exit" entries of the menus: Shutdown(), then the process ends with
// exit code 0. Tests and the scripted mode install a handler that records the
// exit instead; callers return at once after calling it.
void ExitProgram();
void SetExitHandler(std::function<void()> handler);  // empty = really exit

}  // namespace plodix
