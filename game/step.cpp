// One frame of play: gravity of each well, each player's actions in a fixed
// order, the pause and game-over menus, then the rules' timers.
#include "game/step.h"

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

std::int64_t& LastFallOf(Match& match, const PlayerState& player) {
  return &player == &match.player2 ? match.lastFall2 : match.lastFall1;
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
  const int index = frame.Index(player);
  if (frame.match.handling == 1) {
    // Modern handling: a resting piece locks when its lock delay is over,
    // whatever the fall period; gravity only makes it fall.
    if (!PieceFits(player, kMoveDown)) {
      if (LockDelayOver(player, now)) {
        LockAndSpawn(player, frame);
        lastFall = now;
      }
      return;
    }
    if (now - lastFall < interval) return;
    if (PieceFits(player, kMoveDown)) {
      ++player.pieceY;
      frame.Add(MatchEventKind::Fall, index);
    }
    NoteFall(player, now);
    lastFall = now;
    return;
  }
  if (now - lastFall < interval) return;
  if (PieceFits(player, kMoveDown)) {
    ++player.pieceY;
    frame.Add(MatchEventKind::Fall, index);
  } else {
    LockAndSpawn(player, frame);
  }
  lastFall = now;
}

void Pause(const RuleFrame& frame) {
  frame.match.pauseMenuIndex = 0;
  frame.match.gameState = kStatePaused;
  frame.Add(MatchEventKind::Paused, 0);
}

void Resume(const RuleFrame& frame) {
  frame.match.gameState = kStatePlaying;
  frame.Add(MatchEventKind::Resumed, 0);
}

StepEnd Choose(MenuChoice choice, const RuleFrame& frame) {
  frame.Add(MatchEventKind::MenuChosen, 0, choice);
  return choice == kChoiceNewGame ? StepEnd::kLatchesOnly : StepEnd::kStop;
}

// Activates the selected entry of the menu shown (if any).
StepEnd ActivateMenu(const RuleFrame& frame) {
  const Match& match = frame.match;
  if (match.gameState == kStatePaused) {
    switch (match.pauseMenuIndex) {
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
  if (match.gameState == kStateGameOver) {
    switch (match.gameOverMenuIndex) {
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
  const bool resting = frame.match.handling == 1 && !PieceFits(player, kMoveDown);
  if (PieceFits(player, direction)) {
    player.pieceX += direction == kMoveLeft ? -1 : 1;
    frame.Add(MatchEventKind::Move, frame.Index(player), direction == kMoveLeft ? -1 : 1);
    UpdateLandingRow(player, frame);
    if (frame.match.handling == 1) NoteMoveOrTurn(player, now, resting);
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
  frame.Add(MatchEventKind::HardDrop, frame.Index(player), player.pieceX + minX,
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
  Match& match = frame.match;
  const int index = frame.Index(player);
  // Once a menu entry was chosen the game is on its way out: keys only latch.
  auto on = [&end] { return end == StepEnd::kOn; };
  auto freeToAct = [&] { return on() && match.gameState == kStatePlaying && player.clearing == 0; };
  const bool modern = match.handling == 1;
  const std::int64_t now = frame.now;
  // Time played, for the end-of-game summary: the frames that begin with the
  // game running (the countdown, pauses and the game-over fall excluded).
  if (on()) {
    if (match.gameState == kStatePlaying && now > player.lastFrameMs) {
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
      const bool resting = modern && !PieceFits(player, kMoveDown);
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
      if (PieceFits(player, kMoveDown)) {
        ++player.pieceY;
        frame.Add(MatchEventKind::SoftDrop, index);
        LastFallOf(match, player) = now;
        if (modern) NoteFall(player, now);
      }
    } else if (on() && match.gameState == kStateGameOver) {
      MoveMenu(match.gameOverMenuIndex, 1, kOverExit, frame);
      player.shiftState = 1;
    } else if (on() && match.gameState == kStatePaused) {
      MoveMenu(match.pauseMenuIndex, 1, kPauseExit, frame);
      player.shiftState = 1;
    }
  }

  // 7. Hard drop, or the menu cursor up.
  if (up && !player.dropLatch) {
    if (freeToAct()) {
      HardDrop(player, frame);
    } else if (on() && match.gameState == kStateGameOver) {
      MoveMenu(match.gameOverMenuIndex, -1, kOverExit, frame);
    } else if (on() && match.gameState == kStatePaused) {
      MoveMenu(match.pauseMenuIndex, -1, kPauseExit, frame);
    }
    player.dropLatch = 1;
  }

  // 8. Pause toggle, on player 1's latch whichever player pressed it.
  if (menu && !match.player1.pauseLatch) {
    if (on() && match.gameState == kStatePlaying) {
      Pause(frame);
    } else if (on() && match.gameState == kStatePaused) {
      Resume(frame);
    }
    match.player1.pauseLatch = 1;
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
  Match& match = frame.match;
  const std::int64_t now = frame.now;
  for (int index = 0; index < 2; ++index) {
    for (std::int64_t& from : match.collapseFrom[index]) {
      if (!RunOut(from, now, kClearWaitMs)) continue;
      from = -1;
      CollapseClearedRows(index == 0 ? match.player1 : match.player2, frame);
    }
  }
  if (match.gameState == kStateFrozen && RunOut(match.countdownFrom, now, kCountdownMs)) {
    match.countdownFrom = -1;
    match.gameState = kStatePlaying;
    frame.Add(MatchEventKind::CountdownGo, 0);
  }
  if (RunOut(match.fallAwayFrom, now, kFallAwayMs)) {
    match.fallAwayFrom = -1;
    match.gameState = kStateGameOver;
    frame.Add(MatchEventKind::FallAwayOver, 0);
  }
}

// A player record as a new game begins: everything afresh but the keys held
// (the repeat's time base too: the new game's clock starts again, and a
// repeat sets it before it is read).
void ResetForGame(PlayerState& player, std::int64_t now) {
  const HeldKeys held = HeldKeysOf(player);
  player = PlayerState{};
  SetHeldKeys(player, held);
  player.holdId = -1;
  player.lastFrameMs = now;
  player.shiftDirection = -1;
}

}  // namespace

HeldKeys HeldKeysOf(const PlayerState& p) {
  return {p.shiftState, p.dropLatch, p.rotateLatch, p.holdLatch, p.pauseLatch, p.leftHeld, p.rightHeld};
}

void SetHeldKeys(PlayerState& p, const HeldKeys& keys) {
  p.shiftState = keys.shiftState;
  p.dropLatch = keys.dropLatch;
  p.rotateLatch = keys.rotateLatch;
  p.holdLatch = keys.holdLatch;
  p.pauseLatch = keys.pauseLatch;
  p.leftHeld = keys.leftHeld;
  p.rightHeld = keys.rightHeld;
}

void StartMatch(Match& match, const MatchStart& start) {
  const std::int64_t now = start.nowMs;
  const RuleFrame frame{match, now, start.repeatDelay, start.repeatInterval, nullptr};
  match.gameMode = start.mode;
  match.handling = start.handling == 1 ? 1 : 0;
  match.random = start.random;
  match.fallInterval1 = match.fallInterval2 = kStartFallInterval;
  match.lastFall1 = match.lastFall2 = now;
  match.frame = 0;
  match.pauseMenuIndex = 0;
  match.gameOverMenuIndex = 0;
  match.countdownFrom = now;
  match.fallAwayFrom = -1;
  for (auto& well : match.collapseFrom) {
    for (std::int64_t& from : well) from = -1;
  }
  for (PlayerState* player : {&match.player1, &match.player2}) ResetForGame(*player, now);
  AppendBag(match.player1, match.random);
  AppendBag(match.player1, match.random);
  SpawnNextPiece(match.player1, frame);
  if (match.gameMode != kModeSolo) {
    AppendBag(match.player2, match.random);
    AppendBag(match.player2, match.random);
    SpawnNextPiece(match.player2, frame);
  }
  match.gameState = kStateFrozen;
}

void StepMatch(Match& match, const FrameInput& input, MatchEvents& events) {
  const RuleFrame frame{match, input.nowMs, input.repeatDelay, input.repeatInterval, &events};
  const bool paused = match.gameState == kStatePaused;
  if (!paused) ++match.frame;
  if (match.gameState == kStatePlaying) {
    Gravity(match.player1, match.lastFall1, match.fallInterval1, frame);
    if (match.gameMode == kModeVersus) {
      Gravity(match.player2, match.lastFall2, match.fallInterval2, frame);
    }
  }
  StepEnd end = StepEnd::kOn;
  StepPlayer(match.player1, input.actions[0], frame, end);
  if (match.gameMode == kModeVersus) StepPlayer(match.player2, input.actions[1], frame, end);
  // A paused frame runs no timer (the game clock stands still through a
  // pause, so none could run out on the frame that resumes it either).
  if (end == StepEnd::kOn && !paused) CheckTimers(frame);
}

}  // namespace plodix
