// The game screen: setting up a game, one frame of it (gravity of each well,
// each player's input, the pause and game-over menus) and leaving it.
#include "screens/game_screen.h"

#include <cstdint>
#include <string>

#include "effects/draw_game.h"
#include "effects/effects.h"
#include "effects/hud.h"
#include "effects/menu_list.h"
#include "font/text_object.h"
#include "game/action_feed.h"
#include "game/player.h"
#include "game/records.h"
#include "game/step.h"
#include "input/actions.h"
#include "input/settings.h"
#include "media/media.h"
#include "platform/services.h"
#include "screens/main_menu.h"
#include "screens/screen_hooks.h"
#include "screens/screens_state.h"

namespace plodix {

ScreenHooks GameScreenHooks;
ScreensState TheScreens;

namespace {

// Set when "Exit" was chosen in this frame: the frame ends at once.
bool& exitChosen = TheScreens.exitChosen;

// Clock time at which the running game was paused.
std::int64_t& pausedAt = TheScreens.pausedAt;

// The match draws its bags and garbage holes from its own random state,
// taken from the platform's source at each new game (where replays and
// online play have put the state they start from). What the match drew goes
// back to the platform's source after each frame, so a rematch, a restart,
// the next game and an online session's next start go on with the sequence
// that one shared source would give.
RuleRandom TakeRulesRandom() {
  RandomSnapshot state{};
  if (!SaveRandomState(&state)) state = {};  // a source without a state
  TheScreens.returnedRandom = state;
  RuleRandom random;
  random.state = state;
  return random;
}
void ReturnRulesRandom() {
  if (TheMatch.random.state == TheScreens.returnedRandom) return;
  RestoreRandomState(TheMatch.random.state);
  TheScreens.returnedRandom = TheMatch.random.state;
}

TextObject* NewCounterText(int x, int y) {
  TextObject* text = CreateTextObject(x, y, 160, 60, 2);
  AddTextObjectText(text, MainFont, "0", 0.33f, 255, -1);
  return text;
}

bool& gamePaused = TheScreens.paused;
std::int64_t& gameClockOffset = TheScreens.gameClockOffset;

// The game clock: 0 when the game began, then the time played, standing
// still while the game is paused. The match only ever sees this clock, so
// neither the moment a game begins nor the length of a pause changes
// anything in it.
std::int64_t GameNow() { return (gamePaused ? pausedAt : NowMs()) - gameClockOffset; }

// "Main menu": the game screen gives way to the main menu.
void LeaveGame() {
  ConfirmLatch = 1;  // the held button must not also act in the main menu
  GameState = kStatePlaying;
  MainMenuIndex = 0;
  SelectMenuEntry(0, false);
}

// What the step's events ask of the screen beyond the effects: the game
// clock's pause bookkeeping and the records of a game that ended.
void FollowEvents(const MatchEvents& events) {
  for (const MatchEvent& e : events) {
    switch (e.kind) {
      case MatchEventKind::Paused:
        gamePaused = true;
        pausedAt = NowMs();
        break;
      case MatchEventKind::Resumed:
        if (gamePaused) gameClockOffset += NowMs() - pausedAt;
        gamePaused = false;
        break;
      case MatchEventKind::TopOut:
        RecordGameEnd(e.player == 1 ? Player2 : Player1);
        break;
      default:
        break;
    }
  }
}

// The menu entry the step chose, if any.
const MatchEvent* ChosenEntry(const MatchEvents& events) {
  for (const MatchEvent& e : events) {
    if (e.kind == MatchEventKind::MenuChosen) return &e;
  }
  return nullptr;
}

}  // namespace

void NewGame() {
  ReturnRulesRandom();  // a restart or rematch chosen in the frame that drew
  RunActionFeedsBeforeNewGame();
  // Sparks and sound picks of this game follow from the state the bags are
  // drawn from, and never take from it.
  SeedCosmeticRandom();
  MatchStart start;
  start.random = TakeRulesRandom();
  exitChosen = false;
  // "Restart" comes while the music plays: it starts afresh at "GO !", never
  // as a second copy over the first.
  StopMusic();
  ClearEffects();
  // A new game starts its game clock at 0.
  gamePaused = false;
  pausedAt = 0;
  gameClockOffset = NowMs();
  start.mode = GameMode;
  start.handling = Prefs.handling;
  start.nowMs = GameNow();
  start.repeatDelay = Prefs.repeatDelay;
  start.repeatInterval = Prefs.repeatInterval;
  StartMatch(TheMatch, start);
  BeginRecordedGame();
  PlayerKeys* keys = TheScreens.playerKeys;
  keys[0].padIndex = 0;
  keys[1].padIndex = 1;
  const bool shown = TheScreens.gameShown;
  if (GameMode == kModeSolo) {
    WellX(Player1) = kSoloBoardX;
    WellY(Player1) = kBoardY;
    if (shown) {
      FreeTextObject(LinesValueText);
      LinesValueText = NewCounterText(300, 340);
      FreeTextObject(LevelValueText);
      LevelValueText = NewCounterText(300, 440);
    }
  } else {
    WellX(Player1) = kVersusBoardX1;
    WellY(Player1) = kBoardY;
    WellX(Player2) = kVersusBoardX2;
    WellY(Player2) = kBoardY;
  }
  CopyKeyBindings(keys[0], kP1Up);
  CopyKeyBindings(keys[1], kP2Up);
  RunActionFeedsNewGame();
  // A game not shown starts no text, effect or sound.
  if (!shown) return;
  for (PlayerState* player : {&Player1, &Player2}) {
    FreeTextObject(ScoreText(*player));
    ScoreText(*player) = CreateTextObject(static_cast<int>(WellX(*player)), 620, 260, 100, 2);
  }
  StartCountdownEffect();
  PlaySound(SoundReady);
}

std::int64_t GameClockMs() { return GameNow(); }

namespace {

bool ReturnIsBound(const PlayerKeys& keys) {
  for (double key : {keys.keyUp, keys.keyDown, keys.keyLeft, keys.keyRight, keys.keyRotateCW,
                     keys.keyRotateACW, keys.keyHold}) {
    if (key == kKeyReturn) return true;
  }
  return false;
}

// Return chooses the selected entry of the pause and game-over menus, as on
// every other menu: a press made while one of them is shown counts as player
// 1's clockwise turn, the action that chooses there (and so replays and the
// other machine of an online game see it as that). A press that began before
// the menu opened does nothing until let go. Bound to one of the game's
// actions, Return does only that action's part.
void AddReturnChoice(FrameActions& frame) {
  const bool held = Plat().keyboard->KeyDown(kKeyReturn);
  const bool pressed = held && !TheScreens.gameReturnHeld;
  TheScreens.gameReturnHeld = held;
  if (!pressed || (GameState != kStatePaused && GameState != kStateGameOver)) return;
  const PlayerKeys* keys = TheScreens.playerKeys;
  if (ReturnIsBound(keys[0]) || ReturnIsBound(keys[1])) return;
  frame.player[0][GameAction::RotateCW] = 1;
}

}  // namespace

FrameActions ReadFrameActions() {
  FrameActions frame;
  // A solo game is driven by both key sets and both pads together.
  const PlayerKeys* keys = TheScreens.playerKeys;
  ReadActions(&keys[0], &frame.player[0]);
  if (GameMode == kModeSolo) {
    ReadActions(&keys[1], &frame.player[0]);
  } else {
    ReadActions(&keys[1], &frame.player[1]);
  }
  AddReturnChoice(frame);
  return frame;
}

int GameScreen() {
  exitChosen = false;
  FrameActions frame = ReadFrameActions();
  RunActionFeeds(NowMs(), frame);
  if (frame.leave) {
    LeaveGame();
    LeaveGameScreen();
    return 1;
  }
  if (frame.hold) {
    // The effects still draw; their numbers come from the cosmetic source,
    // so the rules' source stays as it was. A held frame is no step.
    if (TheScreens.gameShown) DrawGame(true);
    return 0;
  }
  MatchEvents& events = TheScreens.events;
  if (frame.stepped) {
    events = *frame.stepped;
  } else {
    FrameInput input;
    input.actions = frame.player;
    input.nowMs = GameNow();
    input.repeatDelay = Prefs.repeatDelay;
    input.repeatInterval = Prefs.repeatInterval;
    events.Clear();
    StepMatch(TheMatch, input, events);
  }
  if (TheScreens.gameShown) PresentMatchEvents(events);
  FollowEvents(events);
  RunActionFeedsEvents(events);
  if (const MatchEvent* chosen = ChosenEntry(events)) {
    switch (chosen->a) {
      case kChoiceMainMenu:
        LeaveGame();
        LeaveGameScreen();
        return 1;
      case kChoiceExit:
        RunActionFeedsLeaveGame();  // before the program may end in ChooseExit
        exitChosen = true;
        ChooseExit();
        RunActionFeedsLeaveGame();
        return 0;
      default:
        // "Restart" or "Rematch": the next game's key latches are this
        // frame's, so a key held to choose does not act again in it.
        NewGame();
        break;
    }
  }
  ReturnRulesRandom();
  if (TheScreens.gameShown) DrawGame();
  return 0;
}

void SetGameShown(bool shown) { TheScreens.gameShown = shown; }
bool GameShown() { return TheScreens.gameShown; }

void LeaveGameScreen() {
  ReturnRulesRandom();
  StopMusic();
  RunActionFeedsLeaveGame();
}

void ResetGameScreen() {
  exitChosen = false;
  gamePaused = false;
  pausedAt = 0;
  TheScreens.returnedRandom = {};
  for (PlayerKeys& keys : TheScreens.playerKeys) keys = PlayerKeys{};
  gameClockOffset = 0;
  TheScreens.events.Clear();
  TheScreens.gameShown = true;
  TheScreens.gameReturnHeld = false;
}

}  // namespace plodix
