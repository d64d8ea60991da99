// What the screens ask of the app layer above them: ending the program when
// "Exit" is chosen in a menu. The app installs ExitProgram here at start-up
// (and ResetAllState does again), so no screen includes app/.
// Uses: nothing.
#pragma once

namespace plodix {

struct ScreenHooks {
  // "Exit" was chosen; callers return at once after calling it.
  void (*exitProgram)() = nullptr;
};

// The installed hooks (wiring, not state).
extern ScreenHooks GameScreenHooks;

// Runs the exitProgram hook when one is installed.
inline void ChooseExit() {
  if (GameScreenHooks.exitProgram) GameScreenHooks.exitProgram();
}

}  // namespace plodix
