#include "app/state.h"

#include "app/app.h"
#include "ai/computer_player.h"
#include "app/dump.h"
#include "app/match_result.h"
#include "effects/effects.h"
#include "effects/hud.h"
#include "effects/menu_list.h"
#include "font/text_object.h"
#include "game/action_feed.h"
#include "game/player_kind.h"
#include "game/records.h"
#include "game/player.h"
#include "input/actions.h"
#include "media/media.h"
#include "platform/services.h"
#include "scene/scene.h"
#include "screens/credits.h"
#include "screens/game_screen.h"
#include "screens/main_menu.h"
#include "screens/net_lobby.h"
#include "screens/net_match.h"
#include "screens/options.h"
#include "screens/screen_hooks.h"
#include "screens/title.h"
#include "tween/curves.h"
#include "tween/tween.h"

namespace plodix {

void InstallLayerHooks() {
  InstallMatchResult();
  AddActionFeed(&TheComputerPlayers(), kFeedSource);
  GameScreenHooks.exitProgram = ExitProgram;
}

void ResetAllState() {
  // app
  ResetApp();
  ResetDumpSections();
  // screens
  ResetGameScreen();
  ResetTitleScreen();
  ResetMainMenu();
  CloseOnline();
  ResetOnlineScreens();
  ResetOptionsScreen();
  ResetCreditsScreen();
  // effects and on-screen texts
  ResetMenuList();
  ResetEffects();
  // game rules
  InitGameData();
  ClearActionFeeds();
  ResetPlayerKinds();
  ResetRecords();
  // media handles
  ResetMedia();
  // input
  ResetInput();
  // font (with the text effects' defaults), tween, scene
  ResetTextObjects();
  ResetTweens();
  ResetCurves();
  ResetScene();
  // platform
  ResetCosmeticRandom();
  // Start-up data that needs no files or devices (the game data was made
  // afresh with its layer above).
  RegisterCurves();
  InstallLayerHooks();
}

}  // namespace plodix
