// The application frame: start-up, the top-level screen state machine, the
// main loop and the way out of the program.
// Uses: every layer: StartUp brings each up in order, the loop runs the screens.
#pragma once

#include <functional>
#include <string>

namespace plodix {

// Current top-level screen: 0 title, 1 main menu, 2 game, 3 options, 4 credits,
// 5 online (lobby, waiting, after an online game).
extern int AppState;

constexpr int kAppTitle = 0;
constexpr int kAppMainMenu = 1;
constexpr int kAppGame = 2;
constexpr int kAppOptions = 3;
constexpr int kAppCredits = 4;
constexpr int kAppOnline = 5;

// The screen handlers the loop calls, one per AppState. Tests replace them.
struct ScreenHandlers {
  int (*title)();
  int (*mainMenu)();
  int (*game)();
  int (*options)();
  int (*credits)();
};
ScreenHandlers DefaultScreenHandlers();
void SetScreenHandlers(const ScreenHandlers& handlers);

// Everything between bringing the platform services up and entering the
// loop: curves, text-effect defaults, game data, settings and window, render
// screen, media, controllers, options and credits; AppState 0. False, with
// *error saying what failed, when the window or the render screen could not
// be made (nothing after that step has run then).
bool StartUp(std::string* error = nullptr);

// Start-up of a game that is stepped and never shown (a replay checked
// headless without a script): the steps of StartUp that need no device,
// media or file, and the game screen set not to show the game. No settings
// file is read or written, no window or render screen is made and no media
// is loaded; AppState 0.
void StartUpUnshown();

// Runs the handler of the current AppState and moves the state machine on by
// its result.
void StepAppState();

enum class FrameResult { kContinue, kClosed, kExited };
// One pass of the main loop: the event pump, the screen handler, at most one
// window event, the present. kClosed after presenting the pass that took the close
// request; kExited (nothing presented) when the handler chose "Exit".
FrameResult RunFrame();

// Makes the next pass take a close request, as if the window's close box had
// been clicked (scripted runs).
void RequestClose();

// Releases the platform services. Safe to call more than once.
void Shutdown();

// The "Exit" entries of the menus: Shutdown(), then the process ends with
// exit code 0. Tests and the scripted mode install a handler that records the
// exit instead; callers return at once after calling it.
void ExitProgram();
void SetExitHandler(std::function<void()> handler);  // empty = really exit

// True once ExitProgram ran under an installed handler; RunFrame then ends
// the loop without presenting.
bool ExitRequested();

// Start-up state of this module (tests): AppState 0, default handlers, no
// exit handler, no pending close.
void ResetApp();

}  // namespace plodix
