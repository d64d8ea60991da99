// One frame of play as one call: StepMatch takes the frame's actions of both
// players and the game-clock time, changes the match and tells what happened
// as events. It reads no clock, plays no sound and starts no animation: the
// game screen builds the input, shows the events and carries out the menus'
// choices afterwards (the computer player, replays and online play all come
// in as actions).
// Uses: game/player.h, game/match_events.h, input/actions.h (ActionRecord),
// and the rules (movement, queue, lock, versus).
#pragma once

#include <array>
#include <cstdint>

#include "game/match_events.h"
#include "game/player.h"
#include "game/rule_random.h"
#include "input/actions.h"

namespace plodix {

struct FrameInput {
  std::array<ActionRecord, 2> actions{};
  // The game clock: the frame's clock reading less the time spent paused,
  // so the length of a pause changes no field of the match.
  std::int64_t nowMs = 0;
  // The sideways repeat: ms from a press to the first repeat, then between
  // repeats.
  int repeatDelay = kRepeatFirstDelay;
  int repeatInterval = kRepeatInterval;
};

// What a new match is set up from: everything the rules take at its start.
struct MatchStart {
  int mode = kModeSolo;    // kModeSolo or kModeVersus
  int handling = 0;        // 0 as designed, 1 modern
  std::int64_t nowMs = 0;  // the game clock at the start
  RuleRandom random;       // the state the bags and garbage holes are drawn from
  int repeatDelay = kRepeatFirstDelay;
  int repeatInterval = kRepeatInterval;
};

// The keys a player held as a game ended, which the next game takes over
// (the latches, the sideways repeat's state and the sideways keys as last
// held), so a key held to choose "Restart" does not act again in the new
// game. A match's start is its MatchStart and these two, nothing else.
struct HeldKeys {
  std::uint8_t shiftState = 0;  // 0 none, 1 repeating, 2 ignored until let go
  std::uint8_t dropLatch = 0;
  std::uint8_t rotateLatch = 0;
  std::uint8_t holdLatch = 0;
  std::uint8_t pauseLatch = 0;
  std::uint8_t leftHeld = 0;
  std::uint8_t rightHeld = 0;
  bool operator==(const HeldKeys&) const = default;
  // f(field) for each of them in the order above (a replay's).
  template <class Keys, class F>
  static void Each(Keys& keys, F&& f) {
    for (auto* field : {&keys.shiftState, &keys.dropLatch, &keys.rotateLatch, &keys.holdLatch,
                        &keys.pauseLatch, &keys.leftHeld, &keys.rightHeld}) {
      f(*field);
    }
  }
};
HeldKeys HeldKeysOf(const PlayerState& player);
void SetHeldKeys(PlayerState& player, const HeldKeys& keys);

// Sets a match up for a new game in place: every field set afresh but the
// players' held keys, which stay: empty wells, the players' game counters
// reset, the gravity at its start, two bags in each queue and the first
// piece falling (player 1's drawn before player 2's), the menus' cursors on
// their first entries, the countdown running from now and the game frozen
// until it ends.
void StartMatch(Match& match, const MatchStart& start);

// Steps the match by one frame. A paused match only moves its menu's
// cursor, carries out the menu's activation and updates the key latches (no
// frame counted, no timer, no piece). "Restart", "Rematch", "Main menu" and
// "Exit" come out as MenuChosen, for the caller to carry out; the frame's
// remaining actions then only update latches. The rules' timers (the clear
// waits, the countdown, the fall of a lost well) are checked last.
// Any match is stepped in place: the rules work on the match given, never
// on the live one.
void StepMatch(Match& match, const FrameInput& input, MatchEvents& events);

}  // namespace plodix
