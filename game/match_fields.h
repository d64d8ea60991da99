// Every field of a match, one value at a time with its name, for what must
// cover them all (the online state hash, the replay digest, the dump's
// digest): a field the match gains is added here once. Every field a step
// reads or carries on is visited: the rule fields, the keys as held in the
// previous frame (latches, sideways repeat), the menus' cursors, the frame
// count and the counts the end-of-game summary shows. The rules' random
// state comes last.
// Uses: game/player.h, platform/fnv.h.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "game/player.h"
#include "platform/fnv.h"

namespace plodix {

// The digests of a match so far: the first covered the rule fields only
// (replays of format 3 hold it); the second covers every field.
inline constexpr int kFirstMatchDigest = 1;
inline constexpr int kMatchDigest = 2;

// A field's name as the visitor hands it over, such as player1.board[3][20]:
// its owner (player1, player2, or empty for the match's own), its name and
// up to two indexes (-1: none). since is the first digest that counts it.
struct FieldName {
  std::string_view owner;
  std::string_view field;
  int index = -1;
  int index2 = -1;
  int since = kFirstMatchDigest;

  std::string Text() const {
    std::string text;
    if (!owner.empty()) {
      text += owner;
      text += '.';
    }
    text += field;
    for (int i : {index, index2}) {
      if (i >= 0) text += '[' + std::to_string(i) + ']';
    }
    return text;
  }
};

// visit(name, value) for every field of a player, value being the field
// itself (a const reference into p).
template <class Visit>
void VisitPlayerFields(const PlayerState& p, std::string_view owner, Visit&& visit) {
  auto field = [&](std::string_view name, const auto& value, int index = -1, int index2 = -1) {
    visit(FieldName{owner, name, index, index2, kFirstMatchDigest}, value);
  };
  auto later = [&](std::string_view name, const auto& value, int index = -1) {
    visit(FieldName{owner, name, index, -1, kMatchDigest}, value);
  };
  for (int c = 0; c < kGridColumns; ++c) {
    for (int r = 0; r < kGridRows; ++r) field("board", p.board[c][r].code, c, r);
  }
  field("pieceId", p.pieceId);
  field("pieceX", p.pieceX);
  field("pieceY", p.pieceY);
  for (int i = 0; i < 4; ++i) {
    field("cells.x", p.cells.x[i], i);
    field("cells.y", p.cells.y[i], i);
  }
  field("flipState", p.flipState);
  field("landingRow", p.landingRow);
  field("holdId", p.holdId);
  field("holdUsed", p.holdUsed);
  field("score", p.score);
  field("lines", p.lines);
  field("level", p.level);
  field("garbageIn", p.garbageIn);
  field("attackOut", p.attackOut);
  field("comboBonus", p.comboBonus);
  field("clearing", p.clearing);
  // A short list: its length, then the entries in use (the places beyond
  // are no part of its value).
  field("clearedRows.count", p.clearedRows.count);
  for (std::size_t i = 0; i < p.clearedRows.size(); ++i) {
    field("clearedRows", p.clearedRows.items[i], static_cast<int>(i));
  }
  field("queue.count", p.queue.count);
  for (std::size_t i = 0; i < p.queue.size(); ++i) {
    field("queue", p.queue.items[i], static_cast<int>(i));
  }
  field("lockTimerAt", p.lockTimerAt);
  field("lockResets", p.lockResets);
  // The keys as held in the previous frame: what a press is told apart by.
  later("repeatAt", p.repeatAt);
  later("shiftState", p.shiftState);
  later("shiftDirection", p.shiftDirection);
  later("leftHeld", p.leftHeld);
  later("rightHeld", p.rightHeld);
  later("dropLatch", p.dropLatch);
  later("rotateLatch", p.rotateLatch);
  later("holdLatch", p.holdLatch);
  later("pauseLatch", p.pauseLatch);
  // The game's summary: counted on by every step that locks, clears or plays.
  later("piecesLocked", p.piecesLocked);
  for (int n = 0; n < 5; ++n) later("clearCounts", p.clearCounts[n], n);
  later("playedMs", p.playedMs);
  later("lastFrameMs", p.lastFrameMs);
}

template <class Visit>
void VisitMatchFields(const Match& m, Visit&& visit) {
  VisitPlayerFields(m.player1, "player1", visit);
  VisitPlayerFields(m.player2, "player2", visit);
  auto field = [&](std::string_view name, const auto& value, int index = -1, int index2 = -1,
                   int since = kFirstMatchDigest) {
    visit(FieldName{{}, name, index, index2, since}, value);
  };
  field("gameMode", m.gameMode);
  field("gameState", m.gameState);
  field("fallInterval1", m.fallInterval1);
  field("fallInterval2", m.fallInterval2);
  field("lastFall1", m.lastFall1);
  field("lastFall2", m.lastFall2);
  field("handling", m.handling);
  field("countdownFrom", m.countdownFrom);
  field("fallAwayFrom", m.fallAwayFrom);
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kMaxClearWaits; ++i) field("collapseFrom", m.collapseFrom[w][i], w, i);
  }
  field("frame", m.frame, -1, -1, kMatchDigest);
  field("pauseMenuIndex", m.pauseMenuIndex, -1, -1, kMatchDigest);
  field("gameOverMenuIndex", m.gameOverMenuIndex, -1, -1, kMatchDigest);
  for (int i = 0; i < 4; ++i) field("random", m.random.state[i], i);
}

// The hasher of the online state hash and the replay digest: FNV-1a over
// 64-bit words (each as its eight bytes, low byte first): an integer field
// as its value widened to 64 bits, a floating-point one as its bits.
struct Fnv64 : Fnv1a {
  template <class T>
  void AddField(const T& value) {
    if constexpr (std::is_same_v<T, float>) {
      Add(std::bit_cast<std::uint32_t>(value));
    } else if constexpr (std::is_same_v<T, double>) {
      Add(std::bit_cast<std::uint64_t>(value));
    } else {
      static_assert(std::is_integral_v<T>);
      Add(static_cast<std::uint64_t>(value));
    }
  }
  // The fields of the match that the digest counts, in the visitor's order.
  void AddMatch(const Match& m, int digest = kMatchDigest) {
    VisitMatchFields(m, [this, digest](const FieldName& name, const auto& value) {
      if (name.since <= digest) AddField(value);
    });
  }
};

}  // namespace plodix
