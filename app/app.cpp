#include "app/app.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "app/match_result.h"
#include "app/media.h"
#include "app/state.h"
#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "app/dump.h"
#include "app/game_dump.h"
#include "game/action_feed.h"
#include "game/records.h"
#include "screens/game_screen.h"
#include "game/player.h"
#include "input/controllers.h"
#include "input/settings.h"
#include "platform/platform.h"
#include "platform/sdl_platform.h"
#include "screens/credits.h"
#include "screens/main_menu.h"
#include "screens/net_lobby.h"
#include "screens/net_match.h"
#include "screens/options.h"
#include "app/screen_dump.h"
#include "screens/title.h"
#include "tween/curves.h"

namespace plodix {

int AppState = kAppTitle;

namespace {

struct AppContext {
  ScreenHandlers handlers = DefaultScreenHandlers();
  std::function<void()> exitHandler;
  bool exitRequested = false;
  bool closePending = false;
  bool shutDown = false;
};

AppContext& App() {
  static AppContext context;
  return context;
}

}  // namespace

ScreenHandlers DefaultScreenHandlers() {
  return {TitleScreen, MainMenuScreen, GameScreen, OptionsScreen, CreditsScreen};
}

void SetScreenHandlers(const ScreenHandlers& handlers) { App().handlers = handlers; }

namespace {

// The start-up steps that need no device, no media and no file.
void StartUpGameData() {
  InstallLayerHooks();
  RegisterCurves();
  InitSettingsFolder();
  ResetTextEffects();  // wave, shake, blink and rainbow defaults
  InitGameData();      // player records, menu lists, PieceShapes
}

}  // namespace

bool StartUp(std::string* error) {
  StartUpGameData();
  // Without a window or render screen nothing could ever be seen or closed.
  if (!LoadSettingsAndOpenWindow()) {
    if (error) *error = "the window could not be made: " + SdlError();
    return false;
  }
  if (SdlPlatformRunning() && !OpenSdlRenderScreen()) {
    if (error) *error = "the renderer could not be made: " + SdlError();
    return false;
  }
  LoadMedia();
  InitControllers();
  SetUpOptionsScreen();
  BuildCreditsText();
  AddGameDumpSection();
  AddScreenDumpSection();
  AddMatchDumpSection();
  AddDumpSection(DumpOnline);
  AppState = kAppTitle;
  return true;
}

void StartUpUnshown() {
  StartUpGameData();
  SetGameShown(false);
  AppState = kAppTitle;
}

void StepAppState() {
  const ScreenHandlers& h = App().handlers;
  switch (AppState) {
    case kAppTitle:
      if (h.title() != 0) {
        // The title screen was the loading font's last user.
        FreeBitmapFont(LoadingFont);
        LoadingFont = nullptr;
        AppState = kAppMainMenu;
      }
      break;
    case kAppMainMenu:
      switch (h.mainMenu()) {
        case 1:
          AppState = kAppGame;
          break;
        case 2:
          AppState = kAppOptions;
          break;
        case 3:
          AppState = kAppCredits;
          break;
        case 5:  // online play (the menu opened the lobby with OpenOnlineLobby)
          AppState = kAppOnline;
          break;
        default:
          break;
      }
      break;
    case kAppGame:
      if (h.game() != 0) AppState = kAppMainMenu;
      break;
    case kAppOptions:
      if (h.options() != 0) AppState = kAppMainMenu;
      break;
    case kAppCredits:
      if (h.credits() != 0) AppState = kAppMainMenu;
      break;
    case kAppOnline:
      if (OnlineScreen() != 0) AppState = kAppMainMenu;
      break;
    default:
      break;
  }
}

FrameResult RunFrame() {
  // Events first: the screen's keyboard snapshots and pad reads then see
  // what arrived while the last frame waited for the display, not a frame
  // later.
  Plat().window->PumpEvents();
  // Records whose save met another game's lock: one more try, never waiting.
  SaveRecordsWhenFree();
  // An online session steers the screens, and a game of it runs a frame
  // only once both machines' actions for it are known.
  switch (OnlinePump(AppState == kAppGame)) {
    case OnlineSteer::kGame: AppState = kAppGame; break;
    case OnlineSteer::kOnlineScreen: AppState = kAppOnline; OpenOnlineSession(); break;
    case OnlineSteer::kStay: break;
  }
  if (AppState != kAppGame || OnlineMayStep()) StepAppState();
  if (App().exitRequested) return FrameResult::kExited;
  bool close = false;
  if (App().closePending) {
    App().closePending = false;
    close = true;
  } else {
    close = Plat().window->PollCloseRequest();
  }
  // A game that is not shown has no picture to present.
  if (GameShown()) Plat().render->Present();
  return close ? FrameResult::kClosed : FrameResult::kContinue;
}

void RequestClose() { App().closePending = true; }

void Shutdown() {
  if (App().shutDown) return;
  App().shutDown = true;
  // A game still running when the program ends is left like any other.
  RunActionFeedsLeaveGame();
  CloseOnline();
  ResetControllers();
  StopSdlPlatform();
  // With the window gone: results not saved yet get one more, bounded, try.
  SaveRecordsAtExit();
}

void ExitProgram() {
  if (App().exitHandler) {
    App().exitRequested = true;
    App().exitHandler();
    return;
  }
  Shutdown();
  std::exit(0);
}

void SetExitHandler(std::function<void()> handler) { App().exitHandler = std::move(handler); }

bool ExitRequested() { return App().exitRequested; }

void ResetApp() {
  App() = AppContext{};
  AppState = kAppTitle;
}

}  // namespace plodix
