// Every rule field of a match, one number at a time, for what must cover
// them all (the online state hash, the replay digest): a field the rules
// gain is added here once. The rules' random state comes last. The key
// codes, the input latches, the frame count and the menus' cursors are left
// out: they are no part of what two machines must agree on.
// Uses: game/player.h, platform/fnv.h.
#pragma once

#include <bit>
#include <cstdint>

#include "game/player.h"
#include "platform/fnv.h"

namespace plodix {

template <class Visit>
void VisitPlayerFields(const PlayerState& p, Visit&& visit) {
  for (const auto& column : p.board) {
    for (const Cell& cell : column) visit(cell.code);
  }
  visit(p.pieceId);
  visit(p.pieceX);
  visit(p.pieceY);
  for (int i = 0; i < 4; ++i) {
    visit(p.cells.x[i]);
    visit(p.cells.y[i]);
  }
  visit(p.flipState);
  visit(p.landingRow);
  visit(p.holdId);
  visit(p.holdUsed);
  visit(p.score);
  visit(p.lines);
  visit(p.level);
  visit(p.garbageIn);
  visit(p.attackOut);
  visit(std::bit_cast<std::uint32_t>(p.comboBonus));
  visit(p.clearing);
  visit(p.clearedRows.size());
  for (std::uint8_t row : p.clearedRows) visit(row);
  visit(p.queue.size());
  for (std::uint8_t id : p.queue) visit(id);
  visit(p.lockTimerAt);
  visit(p.lockResets);
}

template <class Visit>
void VisitMatchFields(const Match& m, Visit&& visit) {
  VisitPlayerFields(m.player1, visit);
  VisitPlayerFields(m.player2, visit);
  visit(m.gameMode);
  visit(m.gameState);
  visit(m.fallInterval1);
  visit(m.fallInterval2);
  visit(m.lastFall1);
  visit(m.lastFall2);
  visit(m.handling);
  visit(m.countdownFrom);
  visit(m.fallAwayFrom);
  for (const auto& well : m.collapseFrom) {
    for (std::int64_t from : well) visit(from);
  }
  for (std::uint64_t word : m.random.state) visit(word);
}

// The hasher of the online state hash and the replay digest: FNV-1a over
// 64-bit words (each as its eight bytes, low byte first).
struct Fnv64 : Fnv1a {
  // Every rule field of the match, in the visitor's order.
  void AddMatch(const Match& m) {
    VisitMatchFields(m, [this](auto value) { Add(static_cast<std::uint64_t>(value)); });
  }
};

}  // namespace plodix
