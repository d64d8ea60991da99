// One frame of play: gravity of each well, each player's actions in a fixed
// order, the pause and game-over menus, then the rules' timers.
#include "game/step.h"

#include <utility>

#include "game/lock.h"
#include "game/movement.h"
#include "game/queue.h"

namespace plodix {

namespace {

constexpr int kPauseResume = 0, kPauseRestart = 1, kPauseMainMenu = 2, kPauseExit = 3;
constexpr int kOverRematch = 0, kOverMainMenu = 1, kOverExit = 2;

// How far a step got: on, or a menu entry was chosen that the caller carries
// out (the rest of the frame only updates latches, or nothing at all).
enum class StepEnd { kOn, kLatchesOnly, kStop };

std::int64_t& LastFallOf(const PlayerState& player) {
  return &player == &Player2 ? LastFall2 : LastFall1;
}

// Locks the falling piece and brings the next one in.
void LockAndSpawn(PlayerState& player, const RuleFrame& frame) {
  if (LockPiece(player, frame)) {
    ClearLines(player, frame);
    SpawnNextPiece(player, frame);
  }
}

// One gravity step of a well when its timer has run out.
void Gravity(PlayerState& player, std::int64_t& lastFall, std::int64_t interval,
             const RuleFrame& frame) {
  const std::int64_t now = frame.now;
  const int index = PlayerIndex(player);
  if (Handling == 1) {
    // Modern handling: a resting piece locks when its lock delay is over,
    // whatever the fall period; gravity only makes it fall.
    if (!MoveFits(player, kMoveDown)) {
      if (LockDelayOver(player, now)) {
        LockAndSpawn(player, frame);
        lastFall = now;
      }
      return;
    }
    if (now - lastFall < interval) return;
    if (CanMove(player, kMoveDown)) {
      ++player.pieceY;
      frame.Add(MatchEventKind::Fall, index);
    }
    NoteFall(player, now);
    lastFall = now;
    return;
  }
  if (now - lastFall < interval) return;
  if (CanMove(player, kMoveDown)) {
    ++player.pieceY;
    frame.Add(MatchEventKind::Fall, index);
  } else {
    LockAndSpawn(player, frame);
  }
  lastFall = now;
}

void Pause(const RuleFrame& frame) {
  PauseMenuIndex = 0;
  GameState = kStatePaused;
  frame.Add(MatchEventKind::Paused, 0);
}

void Resume(const RuleFrame& frame) {
  GameState = kStatePlaying;
  frame.Add(MatchEventKind::Resumed, 0);
}

StepEnd Choose(MenuChoice choice, const RuleFrame& frame) {
  frame.Add(MatchEventKind::MenuChosen, 0, choice);
  return choice == kChoiceNewGame ? StepEnd::kLatchesOnly : StepEnd::kStop;
}

// Activates the selected entry of the menu shown (if any).
StepEnd ActivateMenu(const RuleFrame& frame) {
  if (GameState == kStatePaused) {
    switch (PauseMenuIndex) {
      case kPauseResume:
        Resume(frame);
        return StepEnd::kOn;
      case kPauseRestart:
        return Choose(kChoiceNewGame, frame);
      case kPauseMainMenu:
        return Choose(kChoiceMainMenu, frame);
      case kPauseExit:
        return Choose(kChoiceExit, frame);
      default:
        return StepEnd::kOn;
    }
  }
  if (GameState == kStateGameOver) {
    switch (GameOverMenuIndex) {
      case kOverRematch:
        return Choose(kChoiceNewGame, frame);
      case kOverMainMenu:
        return Choose(kChoiceMainMenu, frame);
      case kOverExit:
        return Choose(kChoiceExit, frame);
      default:
        return StepEnd::kOn;
    }
  }
  return StepEnd::kOn;
}

void MoveMenu(int& index, int by, int last, const RuleFrame& frame) {
  const int next = index + by;
  if (next < 0 || next > last) return;
  index = next;
  frame.Add(MatchEventKind::MenuMoved, 0, index);
}

// One sideways step with auto-repeat: at once, again repeatDelay ms after
// the press, then every repeatInterval ms. Both directions share shiftState
// and repeatAt (the first repeat is due one interval after it).
void Shift(PlayerState& player, int direction, const RuleFrame& frame) {
  const std::int64_t now = frame.now;
  if (player.shiftState == 2) return;
  if (player.shiftState == 1) {
    if (static_cast<double>(now) - player.repeatAt < frame.repeatInterval) return;
    player.repeatAt = static_cast<double>(now);
  } else {
    player.shiftState = 1;
    player.repeatAt = static_cast<double>(now + frame.repeatDelay - frame.repeatInterval);
  }
  const bool resting = Handling == 1 && !MoveFits(player, kMoveDown);
  if (CanMove(player, direction)) {
    player.pieceX += direction == kMoveLeft ? -1 : 1;
    frame.Add(MatchEventKind::Move, PlayerIndex(player), direction == kMoveLeft ? -1 : 1);
    UpdateLandingRow(player, frame);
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

void HardDrop(PlayerState& player, const RuleFrame& frame) {
  int minX = 0;
  int maxX = 0;
  for (int i = 0; i < 4; ++i) {
    if (player.cells.x[i] < minX) minX = player.cells.x[i];
    if (player.cells.x[i] > maxX) maxX = player.cells.x[i];
  }
  player.score += kHardDropPointsPerRow * (player.landingRow - player.pieceY);
  player.pieceY = player.landingRow;
  frame.Add(MatchEventKind::HardDrop, PlayerIndex(player), player.pieceX + minX,
            player.pieceX + maxX, player.landingRow);
  LockAndSpawn(player, frame);
}

// One player's actions of this frame, in a fixed order. end tells how far
// the frame got before (a chosen menu entry) and how far after.
void StepPlayer(PlayerState& player, const ActionRecord& actions, const RuleFrame& frame,
                StepEnd& end) {
  if (end == StepEnd::kStop) return;
  const bool up = actions[GameAction::Up];
  const bool down = actions[GameAction::Down];
  const bool left = actions[GameAction::Left];
  const bool right = actions[GameAction::Right];
  const bool rotateCW = actions[GameAction::RotateCW];
  const bool rotateACW = actions[GameAction::RotateACW];
  const bool hold = actions[GameAction::Hold];
  const bool menu = actions[GameAction::Menu];
  const int index = PlayerIndex(player);
  // Once a menu entry was chosen the game is on its way out: keys only latch.
  auto on = [&end] { return end == StepEnd::kOn; };
  auto freeToAct = [&] { return on() && GameState == kStatePlaying && player.clearing == 0; };
  const bool modern = Handling == 1;
  const std::int64_t now = frame.now;
  // Time played, for the end-of-game summary: the frames that begin with the
  // game running (the countdown, pauses and the game-over fall excluded).
  if (on()) {
    if (GameState == kStatePlaying && now > player.lastFrameMs) {
      player.playedMs += now - player.lastFrameMs;
    }
    player.lastFrameMs = now;
  }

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
        frame.Add(MatchEventKind::Turn, index, clockwise);
        UpdateLandingRow(player, frame);
        if (modern) NoteMoveOrTurn(player, now, resting);
      }
    } else if (on()) {
      end = ActivateMenu(frame);
      if (end == StepEnd::kStop) return;
    }
  }

  // 3. Hold.
  if (hold && !player.holdLatch) {
    player.holdLatch = 1;
    if (freeToAct()) {
      if (HoldPiece(player, frame)) frame.Add(MatchEventKind::Hold, index);
    } else if (on()) {
      end = ActivateMenu(frame);
      if (end == StepEnd::kStop) return;
    }
  }

  // 4-5. Sideways with auto-repeat. A frame whose step waits for the repeat
  // still runs the steps below.
  if (modern) {
    const int direction = ModernShiftDirection(player, left, right, freeToAct());
    if (direction >= 0 && freeToAct()) Shift(player, direction, frame);
  } else {
    if (left && freeToAct()) Shift(player, kMoveLeft, frame);
    if (right && freeToAct()) Shift(player, kMoveRight, frame);
  }

  // 6. Soft drop (one row per frame), or the menu cursor down. With modern
  // handling the soft drop also works while a sideways key is held.
  if (down && (player.shiftState == 0 || (modern && freeToAct()))) {
    if (freeToAct()) {
      if (CanMove(player, kMoveDown)) {
        ++player.pieceY;
        frame.Add(MatchEventKind::SoftDrop, index);
        LastFallOf(player) = now;
        if (modern) NoteFall(player, now);
      }
    } else if (on() && GameState == kStateGameOver) {
      MoveMenu(GameOverMenuIndex, 1, kOverExit, frame);
      player.shiftState = 1;
    } else if (on() && GameState == kStatePaused) {
      MoveMenu(PauseMenuIndex, 1, kPauseExit, frame);
      player.shiftState = 1;
    }
  }

  // 7. Hard drop, or the menu cursor up.
  if (up && !player.dropLatch) {
    if (freeToAct()) {
      HardDrop(player, frame);
    } else if (on() && GameState == kStateGameOver) {
      MoveMenu(GameOverMenuIndex, -1, kOverExit, frame);
    } else if (on() && GameState == kStatePaused) {
      MoveMenu(PauseMenuIndex, -1, kPauseExit, frame);
    }
    player.dropLatch = 1;
  }

  // 8. Pause toggle, on player 1's latch whichever player pressed it.
  if (menu && !Player1.pauseLatch) {
    if (on() && GameState == kStatePlaying) {
      Pause(frame);
    } else if (on() && GameState == kStatePaused) {
      Resume(frame);
    }
    Player1.pauseLatch = 1;
  }

  // 9. Releases.
  if (!down && !left && !right) player.shiftState = 0;
  if (!up) player.dropLatch = 0;
  if (!hold) player.holdLatch = 0;
  if (!rotateCW && !rotateACW) player.rotateLatch = 0;
  if (!menu) player.pauseLatch = 0;
}

// Whether a timer that began at from has run out at now (more than its
// duration passed, as an animation of that length ends).
bool RunOut(std::int64_t from, std::int64_t now, int duration) {
  return from >= 0 && now - from > duration;
}

// The rules' timers, after the players' actions.
void CheckTimers(const RuleFrame& frame) {
  const std::int64_t now = frame.now;
  for (int index = 0; index < 2; ++index) {
    for (std::int64_t& from : TheMatch.collapseFrom[index]) {
      if (!RunOut(from, now, kClearWaitMs)) continue;
      from = -1;
      CollapseClearedRows(index == 0 ? Player1 : Player2, frame);
    }
  }
  if (GameState == kStateFrozen && RunOut(TheMatch.countdownFrom, now, kCountdownMs)) {
    TheMatch.countdownFrom = -1;
    GameState = kStatePlaying;
    frame.Add(MatchEventKind::CountdownGo, 0);
  }
  if (RunOut(TheMatch.fallAwayFrom, now, kFallAwayMs)) {
    TheMatch.fallAwayFrom = -1;
    GameState = kStateGameOver;
    frame.Add(MatchEventKind::FallAwayOver, 0);
  }
}

void StepLive(const FrameInput& input, MatchEvents& events) {
  const RuleFrame frame{input.nowMs, input.repeatDelay, input.repeatInterval, &events};
  const bool paused = GameState == kStatePaused;
  if (!paused) ++TheMatch.frame;
  if (GameState == kStatePlaying) {
    Gravity(Player1, LastFall1, FallInterval1, frame);
    if (GameMode == kModeVersus) Gravity(Player2, LastFall2, FallInterval2, frame);
  }
  StepEnd end = StepEnd::kOn;
  StepPlayer(Player1, input.actions[0], frame, end);
  if (GameMode == kModeVersus) StepPlayer(Player2, input.actions[1], frame, end);
  // A paused frame runs no timer (the game clock stands still through a
  // pause, so none could run out on the frame that resumes it either).
  if (end == StepEnd::kOn && !paused) CheckTimers(frame);
}

}  // namespace

void StepMatch(Match& match, const FrameInput& input, MatchEvents& events) {
  if (&match == &TheMatch) {
    StepLive(input, events);
    return;
  }
  std::swap(match, TheMatch);
  StepLive(input, events);
  std::swap(match, TheMatch);
}

}  // namespace plodix
