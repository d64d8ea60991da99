// What happened in a step of a match, as a short list of plain events: the
// rules add them, the layers above show them (animations, sounds, texts),
// save records from them and carry out the menus' choices. Adding never
// allocates: the list has a fixed capacity and counts what did not fit.
// Uses: game/player.h (the repeat defaults).
#pragma once

#include <array>
#include <cstdint>

#include "game/player.h"

namespace plodix {

enum class MatchEventKind : std::uint8_t {
  Move,            // a sideways step; a: -1 left, 1 right
  Fall,            // gravity moved the piece one row down
  Turn,            // a turn; a: 1 clockwise, 0 counter-clockwise
  Hold,            // the piece went into the hold box
  SoftDrop,        // one row down by the soft drop
  LandingRow,      // the landing row was worked out; a: rows the piece lies above it
  HardDrop,        // a: first column, b: last column of the piece, c: its landing row
  Lock,            // the piece locked; a: its landing row
  RowsCleared,     // a: rows emptied; b: the rows the clear shows (bit r for row r:
                   // those emptied and those still waiting to collapse)
  FourRows,        // four rows at once; a: the locked piece's pivot row
  RowsCollapsed,   // the rows of a clear closed
  AttackShot,      // a: 0 cancelled garbage waiting here, 1 garbage sent over
  GarbageRisen,    // a: rows risen
  SoloCounters,    // a solo clear changed the line count; a: 1 when the level rose
  CountdownGo,     // the countdown ended: play runs
  TopOut,          // player lost
  Winner,          // player won (versus)
  FallAwayOver,    // the lost well's fall ended: the game-over menu is live
  Paused,
  Resumed,
  MenuMoved,       // a: the menu's new index
  MenuChosen,      // a: a MenuChoice
};

// What a menu entry asks of the game screen after the step.
enum MenuChoice : std::int32_t { kChoiceNewGame = 0, kChoiceMainMenu = 1, kChoiceExit = 2 };

struct MatchEvent {
  MatchEventKind kind = MatchEventKind::Move;
  std::uint8_t player = 0;  // 0 or 1
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  bool operator==(const MatchEvent&) const = default;
};

struct MatchEvents {
  static constexpr int kCapacity = 64;
  std::array<MatchEvent, kCapacity> list{};
  int count = 0;
  int dropped = 0;  // events that did not fit
  void Add(MatchEventKind kind, int player, std::int32_t a = 0, std::int32_t b = 0,
           std::int32_t c = 0) {
    if (count >= kCapacity) {
      ++dropped;
      return;
    }
    list[static_cast<std::size_t>(count++)] =
        MatchEvent{kind, static_cast<std::uint8_t>(player), a, b, c};
  }
  void Clear() {
    count = 0;
    dropped = 0;
  }
  const MatchEvent* begin() const { return list.data(); }
  const MatchEvent* end() const { return list.data() + count; }
};

// 0 for the match's player 1, 1 for its player 2.
inline int PlayerIndex(const Match& match, const PlayerState& player) {
  return &player == &match.player2 ? 1 : 0;
}

// What a rule call works on and takes from its frame: the match the player
// records belong to, the game-clock time, the sideways repeat timing, and
// where events go (none when null).
struct RuleFrame {
  Match& match;
  std::int64_t now = 0;
  int repeatDelay = kRepeatFirstDelay;
  int repeatInterval = kRepeatInterval;
  MatchEvents* events = nullptr;
  void Add(MatchEventKind kind, int player, std::int32_t a = 0, std::int32_t b = 0,
           std::int32_t c = 0) const {
    if (events) events->Add(kind, player, a, b, c);
  }
  int Index(const PlayerState& player) const { return PlayerIndex(match, player); }
};

}  // namespace plodix
