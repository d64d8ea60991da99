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

// Steps the match by one frame. A paused match only moves its menu's
// cursor, carries out the menu's activation and updates the key latches (no
// frame counted, no timer, no piece). "Restart", "Rematch", "Main menu" and
// "Exit" come out as MenuChosen, for the caller to carry out; the frame's
// remaining actions then only update latches. The rules' timers (the clear
// waits, the countdown, the fall of a lost well) are checked last.
//
// The rules work on the live match (TheMatch); another match is stepped by
// swapping it in for the call.
void StepMatch(Match& match, const FrameInput& input, MatchEvents& events);

}  // namespace plodix
