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

// Sets a match up for a new game in place: empty wells, the players' game
// counters reset, the gravity at its start, two bags in each queue and the
// first piece falling (player 1's drawn before player 2's), the countdown
// running from now and the game frozen until it ends. What the last game
// left in the key latches stays, so a key held to choose "Restart" does not
// act again in the new game.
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
