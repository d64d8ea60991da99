// The actions both players act on in one frame of a game. The game screen
// reads each player's keyboard keys and pad, then hands the pair to every
// installed feed in turn: a feed may replace a player's actions (a computer
// player, a replay being played back, the other machine of an online game)
// or only note them (a replay being recorded). Feeds are owned by the layers
// above; this list only points at them.
// Uses: input/actions.h (ActionRecord), game/match_events.h.
#pragma once

#include <array>
#include <cstdint>

#include "game/match_events.h"
#include "input/actions.h"

namespace plodix {

// One frame that a feed stepping the match itself made final: the clock
// reading it ran on, both players' actions, and the match's state hash
// (game/match_fields.h, as the replay digest counts it) before it acted.
struct ConfirmedFrame {
  std::int64_t nowMs = 0;
  std::array<ActionRecord, 2> actions{};
  std::uint64_t digestBefore = 0;
};

// Player 1's actions at [0], player 2's at [1]. In a solo game [0] holds
// both key sets and both pads together, and [1] is unused.
struct FrameActions {
  std::array<ActionRecord, 2> player{};
  // Set by a feed that stands for both players (a replay being watched):
  // hold, the game does not step in this frame (no player acts, no timer
  // runs) and only shows itself, marked as paused; leave, the game is left
  // for the main menu as if "Main menu" had been chosen.
  bool hold = false;
  bool leave = false;
  // Set by a feed that stepped the match itself (an online game that runs,
  // and may run again, frames on its own): the screen does not step this
  // frame and shows these events instead of a step's.
  const MatchEvents* stepped = nullptr;
  // With stepped: the frames that became final in this pass, oldest first
  // (a match on show may still run ahead of them on guesses), and the match
  // after the last final frame so far. Valid until the next frame.
  const ConfirmedFrame* confirmed = nullptr;
  int confirmedCount = 0;
  const Match* confirmedMatch = nullptr;
};

class ActionFeed {
 public:
  virtual ~ActionFeed() = default;
  // A game is about to be set up, before it draws its first pieces: the
  // point at which the random source's state starts the game.
  virtual void OnBeforeNewGame() {}
  // A game was set up (a new game, "Restart" or "Rematch"), before its first
  // frame.
  virtual void OnNewGame() {}
  // One frame of the game screen, before any player acts: nowMs is the
  // clock's reading for this frame.
  virtual void OnFrame(std::int64_t nowMs, FrameActions& actions) = 0;
  // What the frame's step did (after it, before the frame is drawn).
  virtual void OnMatchEvents(const MatchEvents&) {}
  // The game screen is being left ("Main menu", "Exit" or the window
  // closing), after the frame's last action.
  virtual void OnLeaveGame() {}
};

// Feeds that replace actions come first, those that only note them last.
inline constexpr int kFeedSource = 0;
inline constexpr int kFeedObserver = 100;

// Installs a feed; feeds run in ascending order, ties in the order added. A
// feed already installed is moved to its new place. At most kMaxActionFeeds
// at once (false when full).
inline constexpr int kMaxActionFeeds = 8;
bool AddActionFeed(ActionFeed* feed, int order);
void RemoveActionFeed(ActionFeed* feed);
// Start-up state: no feeds.
void ClearActionFeeds();

// Calls each feed in order (the game screen's part).
void RunActionFeedsBeforeNewGame();
void RunActionFeedsNewGame();
void RunActionFeeds(std::int64_t nowMs, FrameActions& actions);
void RunActionFeedsEvents(const MatchEvents& events);
// Leaving runs once per game, however many ways the leaving is reported
// (the menu entry, then the program's shutdown).
void RunActionFeedsLeaveGame();

}  // namespace plodix
