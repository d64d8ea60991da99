/*
 * Adds one dump section that copies the title, main menu, options and game-settings screens' state
 * and the saved preferences into the top level of the state dump.
 */
#include "app/screen_dump.h"

#include "app/app.h"
#include "app/dump.h"
#include "input/settings.h"
#include "media/media.h"
#include "screens/game_settings.h"
#include "screens/main_menu.h"
#include "screens/net_lobby.h"
#include "screens/options.h"
#include "screens/title.h"

namespace plodix {

void AddScreenDumpSection() {
  AddDumpSection([](nlohmann::json& dump) {
    dump["TitlePhase"] = TitlePhase;
    dump["MainMenuIndex"] = MainMenuIndex;
    dump["OptionsCursor"] = OptionsCursor;
    dump["ResolutionIndex"] = ResolutionIndex;
    dump["WindowedChoice"] = WindowedChoice;
    dump["RestartNeeded"] = RestartNeeded;
    // GameSettingsOpen and MusicPlaying go in as 1 or 0, not as JSON booleans.
    dump["GameSettingsOpen"] = GameSettingsOpen ? 1 : 0;
    dump["GameSettingsCursor"] = GameSettingsCursor;
    dump["MusicVolume"] = Prefs.musicVolume;
    dump["EffectsVolume"] = Prefs.effectsVolume;
    dump["RepeatDelay"] = Prefs.repeatDelay;
    dump["RepeatInterval"] = Prefs.repeatInterval;
    dump["Handling"] = Prefs.handling;
    dump["MusicPlaying"] = MusicPlaying() ? 1 : 0;
    // OnlineAddress is present only in the online app state.
    if (AppState == kAppOnline) dump["OnlineAddress"] = OnlineAddressText();
  });
}

}  // namespace plodix
