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
#include "game/lock.h"
#include "game/movement.h"
#include "game/player.h"
#include "game/queue.h"
#include "game/records.h"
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

constexpr int kPauseResume = 0, kPauseRestart = 1, kPauseMainMenu = 2, kPauseExit = 3;
constexpr int kOverRematch = 0, kOverMainMenu = 1, kOverExit = 2;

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
void TakeRulesRandom() {
  RandomSnapshot state{};
  if (!SaveRandomState(&state)) state = {};  // a source without a state
  TheMatch.random.state = state;
  TheScreens.returnedRandom = state;
}
void ReturnRulesRandom() {
  if (TheMatch.random.state == TheScreens.returnedRandom) return;
  RestoreRandomState(TheMatch.random.state);
  TheScreens.returnedRandom = TheMatch.random.state;
}

void ClearGrid(PlayerState& player) {
  for (auto& column : player.board) {
    for (Cell& cell : column) cell = Cell{};
  }
}

void ResetForGame(PlayerState& player) {
  player.score = 0;
  player.level = 0;
  player.attackOut = 0;
  player.comboBonus = 0;
  player.garbageIn = 0;
  player.lines = 0;
  player.holdId = -1;
  player.clearing = 0;
  player.piecesLocked = 0;
  for (std::int64_t& count : player.clearCounts) count = 0;
  player.playedMs = 0;
  player.lastFrameMs = NowMs();
  player.shiftDirection = -1;
}

void CopyKeys(PlayerState& player, int first) {
  player.keyUp = static_cast<double>(KeyBindings[first + 0]);
  player.keyDown = static_cast<double>(KeyBindings[first + 1]);
  player.keyLeft = static_cast<double>(KeyBindings[first + 2]);
  player.keyRight = static_cast<double>(KeyBindings[first + 3]);
  player.keyRotateCW = static_cast<double>(KeyBindings[first + 4]);
  player.keyRotateACW = static_cast<double>(KeyBindings[first + 5]);
  player.keyHold = static_cast<double>(KeyBindings[first + 6]);
}

TextObject* NewCounterText(int x, int y) {
  TextObject* text = CreateTextObject(x, y, 160, 60, 2);
  AddTextObjectText(text, MainFont, "0", 0.33f, 255, -1);
  return text;
}

std::int64_t& LastFallOf(PlayerState& player) {
  return &player == &Player2 ? LastFall2 : LastFall1;
}

// One gravity step of a well when its timer has run out.
void Gravity(PlayerState& player, std::int64_t& lastFall, std::int64_t interval) {
  const std::int64_t now = NowMs();
  if (Handling == 1) {
    // Modern handling: a resting piece locks when its lock delay is over,
    // whatever the fall period; gravity only makes it fall.
    if (!MoveFits(player, kMoveDown)) {
      if (LockDelayOver(player, now)) {
        if (LockPiece(player)) {
          ClearLines(player);
          SpawnNextPiece(player);
          UpdateScoreText(player);
        }
        lastFall = now;
      }
      return;
    }
    if (now - lastFall < interval) return;
    if (CanMove(player, kMoveDown)) ++player.pieceY;
    NoteFall(player, now);
    lastFall = now;
    return;
  }
  if (now - lastFall < interval) return;
  if (CanMove(player, kMoveDown)) {
    ++player.pieceY;
  } else if (LockPiece(player)) {
    ClearLines(player);
    SpawnNextPiece(player);
    UpdateScoreText(player);
  }
  lastFall = now;
}

void PauseGame() {
  PauseEffects();
  pausedAt = NowMs();
  PauseMenuIndex = 0;
  SelectMenuEntry(0, false);
  GameState = kStatePaused;
}

// The effects go on from where they stood, and so do the gravity timers: each
// well's piece gets the rest of the fall period it had when the pause began,
// a resting piece the rest of its lock delay, and a sideways key held through
// the pause the rest of its repeat wait.
void ResumeGame() {
  ResumeEffects();
  const std::int64_t paused = NowMs() - pausedAt;
  if (paused > 0) {
    LastFall1 += paused;
    LastFall2 += paused;
    for (PlayerState* player : {&Player1, &Player2}) {
      player->lockTimerAt += paused;
      player->repeatAt += static_cast<double>(paused);
    }
  }
  GameState = kStatePlaying;
}

// What activating a menu entry asks of the caller.
enum class MenuOutcome { kStay, kMainMenu, kExit };

MenuOutcome LeaveGame() {
  ConfirmLatch = 1;  // the held button must not also act in the main menu
  GameState = kStatePlaying;
  MainMenuIndex = 0;
  SelectMenuEntry(0, false);
  return MenuOutcome::kMainMenu;
}

MenuOutcome ActivatePauseEntry() {
  switch (PauseMenuIndex) {
    case kPauseResume:
      ResumeGame();
      return MenuOutcome::kStay;
    case kPauseRestart:
      NewGame();
      return MenuOutcome::kStay;
    case kPauseMainMenu:
      return LeaveGame();
    case kPauseExit:
      return MenuOutcome::kExit;
    default:
      return MenuOutcome::kStay;
  }
}

MenuOutcome ActivateGameOverEntry() {
  switch (GameOverMenuIndex) {
    case kOverRematch:
      NewGame();
      return MenuOutcome::kStay;
    case kOverMainMenu:
      return LeaveGame();
    case kOverExit:
      return MenuOutcome::kExit;
    default:
      return MenuOutcome::kStay;
  }
}

// Activates the selected entry of the menu shown (if any).
MenuOutcome ActivateMenu() {
  if (GameState == kStatePaused) return ActivatePauseEntry();
  if (GameState == kStateGameOver) return ActivateGameOverEntry();
  return MenuOutcome::kStay;
}

// One sideways step with auto-repeat: at once, again RepeatDelay ms after
// the press, then every RepeatInterval ms (the settings are read at each
// step, so a change applies at once). Both directions share shiftState and
// repeatAt (the first repeat is due one interval after it).
void Shift(PlayerState& player, int direction) {
  const std::int64_t now = NowMs();
  if (player.shiftState == 2) return;
  if (player.shiftState == 1) {
    if (static_cast<double>(now) - player.repeatAt < Prefs.repeatInterval) return;
    player.repeatAt = static_cast<double>(now);
  } else {
    player.shiftState = 1;
    player.repeatAt = static_cast<double>(now + Prefs.repeatDelay - Prefs.repeatInterval);
  }
  const bool resting = Handling == 1 && !MoveFits(player, kMoveDown);
  if (CanMove(player, direction)) {
    player.pieceX += direction == kMoveLeft ? -1 : 1;
    UpdateLandingRow(player);
    if (Handling == 1) NoteMoveOrTurn(player, now, resting);
  }
}

// Modern handling: of the two sideways keys the one pressed last is in use;
// when it is let go the other one, if held, takes over. A change of key
// counts as a fresh press (a step at once, the next after the repeat delay)
// when the player is free to act; a key held across a lock keeps its timing.
// Answers the direction to step, or -1.
int ModernShiftDirection(PlayerState& player, bool left, bool right, bool freeToAct) {
  const bool leftPressed = left && !player.leftHeld;
  const bool rightPressed = right && !player.rightHeld;
  player.leftHeld = left;
  player.rightHeld = right;
  int direction = player.shiftDirection;
  if (leftPressed) {
    direction = kMoveLeft;  // both pressed in one frame: left, as designed
  } else if (rightPressed) {
    direction = kMoveRight;
  }
  if (direction == -1 || (direction == kMoveLeft && !left) || (direction == kMoveRight && !right)) {
    direction = left ? kMoveLeft : right ? kMoveRight : -1;
  }
  if (freeToAct && (direction != player.shiftDirection || leftPressed || rightPressed)) {
    player.shiftState = 0;
  }
  player.shiftDirection = static_cast<std::int8_t>(direction);
  return direction;
}

void HardDrop(PlayerState& player) {
  player.score += kHardDropPointsPerRow * (player.landingRow - player.pieceY);
  player.pieceY = player.landingRow;
  StartHardDropEffect(&player);
  if (LockPiece(player)) {
    ClearLines(player);
    UpdateScoreText(player);
    SpawnNextPiece(player);
  } else {
    UpdateScoreText(player);  // the drop's points count in the game it ended too
  }
}

}  // namespace

void NewGame() {
  ReturnRulesRandom();  // a restart or rematch chosen in the frame that drew
  RunActionFeedsBeforeNewGame();
  // Sparks and sound picks of this game follow from the state the bags are
  // drawn from, and never take from it.
  SeedCosmeticRandom();
  TakeRulesRandom();
  exitChosen = false;
  // "Restart" comes while the music plays: it starts afresh at "GO !", never
  // as a second copy over the first.
  StopMusic();
  ClearGrid(Player1);
  ClearGrid(Player2);
  Player1.queue.clear();
  Player2.queue.clear();
  ClearEffects();
  AppendBag(Player1);
  AppendBag(Player1);
  FallInterval1 = FallInterval2 = kStartFallInterval;
  LastFall1 = LastFall2 = NowMs();
  TheMatch.frame = 0;
  Handling = Prefs.handling == 1 ? 1 : 0;
  BeginRecordedGame();
  Player1.padIndex = 0;
  Player2.padIndex = 1;
  ResetForGame(Player1);
  ResetForGame(Player2);
  SpawnNextPiece(Player1);
  if (GameMode == kModeSolo) {
    Player1.boardX = kSoloBoardX;
    Player1.boardY = kBoardY;
    FreeTextObject(LinesValueText);
    LinesValueText = NewCounterText(300, 340);
    FreeTextObject(LevelValueText);
    LevelValueText = NewCounterText(300, 440);
  } else {
    Player1.boardX = kVersusBoardX1;
    Player1.boardY = kBoardY;
    Player2.boardX = kVersusBoardX2;
    Player2.boardY = kBoardY;
    AppendBag(Player2);
    AppendBag(Player2);
    SpawnNextPiece(Player2);
  }
  CopyKeys(Player1, kP1Up);
  CopyKeys(Player2, kP2Up);
  RunActionFeedsNewGame();
  for (PlayerState* player : {&Player1, &Player2}) {
    FreeTextObject(ScoreText(*player));
    ScoreText(*player) = CreateTextObject(static_cast<int>(player->boardX), 620, 260, 100, 2);
  }
  GameState = kStateFrozen;
  StartCountdownEffect();
  PlaySound(SoundReady);
}

FrameActions ReadFrameActions() {
  FrameActions frame;
  // A solo game is driven by both key sets and both pads together.
  ReadActions(&Player1, &frame.player[0]);
  if (GameMode == kModeSolo) {
    ReadActions(&Player2, &frame.player[0]);
  } else {
    ReadActions(&Player2, &frame.player[1]);
  }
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
    DrawGame(true);
    return 0;
  }
  if (GameState != kStatePaused) ++TheMatch.frame;
  if (GameState == kStatePlaying) {
    Gravity(Player1, LastFall1, FallInterval1);
    if (GameMode == kModeVersus) Gravity(Player2, LastFall2, FallInterval2);
  }
  if (HandlePlayerActions(Player1, frame.player[0])) {
    LeaveGameScreen();
    return 1;
  }
  if (exitChosen) {
    RunActionFeedsLeaveGame();
    return 0;
  }
  if (GameMode == kModeVersus) {
    if (HandlePlayerActions(Player2, frame.player[1])) {
      LeaveGameScreen();
      return 1;
    }
    if (exitChosen) {
      RunActionFeedsLeaveGame();
      return 0;
    }
  }
  ReturnRulesRandom();
  DrawGame();
  return 0;
}

void LeaveGameScreen() {
  ReturnRulesRandom();
  StopMusic();
  RunActionFeedsLeaveGame();
}

bool HandlePlayerActions(PlayerState& player, const ActionRecord& actions) {
  const bool up = actions[GameAction::Up];
  const bool down = actions[GameAction::Down];
  const bool left = actions[GameAction::Left];
  const bool right = actions[GameAction::Right];
  const bool rotateCW = actions[GameAction::RotateCW];
  const bool rotateACW = actions[GameAction::RotateACW];
  const bool hold = actions[GameAction::Hold];
  const bool menu = actions[GameAction::Menu];
  auto freeToAct = [&player] { return GameState == kStatePlaying && player.clearing == 0; };
  const bool modern = Handling == 1;
  const std::int64_t now = NowMs();
  // Time played, for the end-of-game summary: the frames that begin with the
  // game running (the countdown, pauses and the game-over fall excluded).
  if (GameState == kStatePlaying && now > player.lastFrameMs) {
    player.playedMs += now - player.lastFrameMs;
  }
  player.lastFrameMs = now;

  // Menu entries: "Main menu" leaves at once; "Exit" ends the program.
  auto handle = [](MenuOutcome outcome) {
    if (outcome == MenuOutcome::kExit) {
      RunActionFeedsLeaveGame();  // before the program may end in ChooseExit
      exitChosen = true;
      ChooseExit();
    }
    return outcome != MenuOutcome::kStay;
  };

  // 1-2. Turns (one per press; both rotate actions share the latch), or the
  // menu's activation.
  for (int clockwise : {1, 0}) {
    const bool pressed = clockwise ? rotateCW : rotateACW;
    if (!pressed || player.rotateLatch) continue;
    player.rotateLatch = 1;
    if (freeToAct()) {
      const bool resting = modern && !MoveFits(player, kMoveDown);
      bool turned = false;
      if (CanRotate(player, clockwise) && (!modern || TurnStaysInGrid(clockwise, player))) {
        RotatePiece(clockwise, player);
        turned = true;
      } else if (modern) {
        turned = TurnWithKicks(clockwise, player);
      }
      if (turned) {
        UpdateLandingRow(player);
        if (modern) NoteMoveOrTurn(player, now, resting);
      }
    } else {
      const MenuOutcome outcome = ActivateMenu();
      if (handle(outcome)) return outcome == MenuOutcome::kMainMenu;
    }
  }

  // 3. Hold.
  if (hold && !player.holdLatch) {
    player.holdLatch = 1;
    if (freeToAct()) {
      HoldPiece(player);
    } else {
      const MenuOutcome outcome = ActivateMenu();
      if (handle(outcome)) return outcome == MenuOutcome::kMainMenu;
    }
  }

  // 4-5. Sideways with auto-repeat. A frame whose step waits for the repeat
  // still runs the steps below.
  if (modern) {
    const int direction = ModernShiftDirection(player, left, right, freeToAct());
    if (direction >= 0 && freeToAct()) Shift(player, direction);
  } else {
    if (left && freeToAct()) Shift(player, kMoveLeft);
    if (right && freeToAct()) Shift(player, kMoveRight);
  }

  // 6. Soft drop (one row per frame), or the menu cursor down. With modern
  // handling the soft drop also works while a sideways key is held.
  if (down && (player.shiftState == 0 || (modern && freeToAct()))) {
    if (freeToAct()) {
      if (CanMove(player, kMoveDown)) {
        ++player.pieceY;
        LastFallOf(player) = now;
        if (modern) NoteFall(player, now);
      }
    } else if (GameState == kStateGameOver) {
      if (GameOverMenuIndex < kOverExit) SelectMenuEntry(++GameOverMenuIndex, true);
      player.shiftState = 1;
    } else if (GameState == kStatePaused) {
      if (PauseMenuIndex < kPauseExit) SelectMenuEntry(++PauseMenuIndex, true);
      player.shiftState = 1;
    }
  }

  // 7. Hard drop, or the menu cursor up.
  if (up && !player.dropLatch) {
    if (freeToAct()) {
      HardDrop(player);
    } else if (GameState == kStateGameOver) {
      if (GameOverMenuIndex > 0) SelectMenuEntry(--GameOverMenuIndex, true);
    } else if (GameState == kStatePaused) {
      if (PauseMenuIndex > 0) SelectMenuEntry(--PauseMenuIndex, true);
    }
    player.dropLatch = 1;
  }

  // 8. Pause toggle, on player 1's latch whichever player pressed it.
  if (menu && !Player1.pauseLatch) {
    if (GameState == kStatePlaying) {
      PauseGame();
    } else if (GameState == kStatePaused) {
      ResumeGame();
    }
    Player1.pauseLatch = 1;
  }

  // 9. Releases.
  if (!down && !left && !right) player.shiftState = 0;
  if (!up) player.dropLatch = 0;
  if (!hold) player.holdLatch = 0;
  if (!rotateCW && !rotateACW) player.rotateLatch = 0;
  if (!menu) player.pauseLatch = 0;
  return false;
}

void ResetGameScreen() {
  exitChosen = false;
  pausedAt = 0;
  TheScreens.returnedRandom = {};
}

}  // namespace plodix
