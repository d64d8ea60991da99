// The main menu: the title line with an animated description of the selected
// entry, and the five-entry menu list. Up and Down move the cursor one entry
// per press; the menu action starts a game, opens the options or the credits,
// or ends the program.
#include "screens/main_menu.h"

#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "effects/menu_list.h"
#include "font/text_object.h"
#include "game/player.h"
#include "input/actions.h"
#include "media/media.h"
#include "scene/scene.h"
#include "screens/game_screen.h"
#include "screens/net_lobby.h"
#include "screens/screen_hooks.h"

namespace plodix {

namespace {

constexpr std::int64_t kLastEntry = 4;

struct EntryLook {
  std::string_view description;
  bool setsShake;
  float shakeStep;
  float shakeAmplitude;
};

// Description line of each entry, and the shake settings it sets first.
constexpr std::array<EntryLook, 5> kEntries = {{
    {"${wave} Classic mode", false, 0, 0},
    {"${wave} Versus mode", false, 0, 0},
    {"${shake} Game & display setting", true, 1, 10},
    {"${blink} See credit", false, 0, 0},
    {"${shake} Will you realy leave me ?", true, 1, 1},
}};

constexpr int kOpponentCount = static_cast<int>(std::size(kVersusOpponents));

struct OpponentChoice {
  int index = 0;
  int leftLatch = 0;
  int rightLatch = 0;
  TextObject* text = nullptr;  // "< Another player >" under the versus description
};

OpponentChoice& Opponent() {
  static OpponentChoice choice;
  return choice;
}

}  // namespace

int VersusOpponentIndex() { return Opponent().index; }

void SetVersusOpponent(PlayerKind kind) {
  for (int i = 0; i < kOpponentCount; ++i) {
    if (kVersusOpponents[i].kind == kind) Opponent().index = i;
  }
}

void BuildMenuDescription() {
  FreeTextObject(MenuDescription);
  MenuDescription = CreateTextObject(0, 0, 1280, 500, 1);
  AddTextObjectLine(MenuDescription, MainFont, "PLODIX 2", 1.0f, 255, -1);
  const std::int64_t index = MainMenuIndex < 0            ? 0
                             : MainMenuIndex > kLastEntry ? kLastEntry
                                                          : MainMenuIndex;
  const EntryLook& entry = kEntries[index];
  if (entry.setsShake) SetShakeEffect(entry.shakeStep, entry.shakeAmplitude);
  AddTextObjectText(MenuDescription, MainFont, entry.description, 0.6f, 255, -1);
  OpponentChoice& opponent = Opponent();
  FreeTextObject(opponent.text);
  opponent.text = nullptr;
  if (index == 1) {
    const std::string line = std::string("< ") + kVersusOpponents[opponent.index].label + " >";
    opponent.text = CreateTextObject(0, 250, 1280, 120, 1);
    AddTextObjectText(opponent.text, MainFont, line, 0.4f, 255, -1);
  }
}

int MainMenuScreen() {
  if (!MenuDescription) BuildMenuDescription();
  // The menu list's highlight is shared with the other screens' lists (the
  // online lobby's among them): the entry shown is always the cursor's.
  if (MenuSelection != MainMenuIndex) SelectMenuEntry(MainMenuIndex, false);
  // What is queued below shows with the next frame's render.
  RenderScene();
  DrawTextObject(MenuDescription);
  if (Opponent().text) DrawTextObject(Opponent().text);
  DrawMenuList(MainMenuEntries, 850, 450);
  DrawRestartNotice();

  const ActionRecord actions = ReadActions(nullptr);
  if (actions[GameAction::Up] && !MenuUpLatch) {
    if (MainMenuIndex > 0) {
      --MainMenuIndex;
      SelectMenuEntry(MainMenuIndex, true);
      BuildMenuDescription();
    }
    MenuUpLatch = 1;
  }
  if (actions[GameAction::Down] && !MenuDownLatch) {
    if (MainMenuIndex < kLastEntry) {
      ++MainMenuIndex;
      SelectMenuEntry(MainMenuIndex, true);
      BuildMenuDescription();
    }
    MenuDownLatch = 1;
  }
  // Left and Right on the versus entry choose its opponent.
  OpponentChoice& opponent = Opponent();
  if (MainMenuIndex == 1) {
    const int step = actions[GameAction::Left] && !opponent.leftLatch     ? -1
                     : actions[GameAction::Right] && !opponent.rightLatch ? 1
                                                                          : 0;
    if (step != 0) {
      opponent.index = (opponent.index + step + kOpponentCount) % kOpponentCount;
      SelectMenuEntry(MainMenuIndex, true);
      BuildMenuDescription();
    }
  }
  opponent.leftLatch = actions[GameAction::Left];
  opponent.rightLatch = actions[GameAction::Right];
  if (actions[GameAction::Menu] && !ConfirmLatch) {
    switch (MainMenuIndex) {
      case 0:
      case 1:
        if (MainMenuIndex == 1 && kVersusOpponents[opponent.index].kind == PlayerKind::kOnline) {
          // The online lobby: hosting or joining, then the game from there.
          ConfirmLatch = 1;
          FreeTextObject(MenuDescription);
          MenuDescription = nullptr;
          FreeTextObject(Opponent().text);
          Opponent().text = nullptr;
          OpenOnlineLobby();
          return 5;
        }
        GameMode = static_cast<int>(MainMenuIndex) + 1;
        if (GameMode == kModeVersus) PlayerKinds[1] = kVersusOpponents[opponent.index].kind;
        NewGame();
        FreeTextObject(MenuDescription);
        MenuDescription = nullptr;
        FreeTextObject(Opponent().text);
        Opponent().text = nullptr;
        return 1;
      case 2:
        ConfirmLatch = 1;
        return 2;
      case 3:
        ConfirmLatch = 1;
        return 3;
      case 4:
        ChooseExit();
        return 0;
      default:
        break;
    }
  }
  if (!actions[GameAction::Up]) MenuUpLatch = 0;
  if (!actions[GameAction::Down]) MenuDownLatch = 0;
  if (!actions[GameAction::Menu]) ConfirmLatch = 0;
  return 0;
}

void ResetMainMenu() {
  MainMenuIndex = 0;
  MenuDescription = nullptr;
  MenuUpLatch = 0;
  MenuDownLatch = 0;
  Opponent() = OpponentChoice{};
}

}  // namespace plodix
