#include "net/state_hash.h"

#include "game/player.h"
#include "media/media.h"
#include "platform/services.h"

namespace plodix::net {
namespace {

// FNV-1a over 64-bit words.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  }
};

std::uint64_t CellCode(const Cell& cell) { return cell.code <= kCellGarbage ? cell.code : 9; }

void AddPlayer(Hasher& h, const PlayerState& p) {
  for (const auto& column : p.board) {
    for (const Cell& cell : column) h.Add(CellCode(cell));
  }
  h.Add(static_cast<std::uint64_t>(p.pieceX));
  h.Add(static_cast<std::uint64_t>(p.pieceY));
  h.Add(p.pieceId);
  h.Add(p.flipState);
  h.Add(static_cast<std::uint64_t>(p.holdId));
  h.Add(static_cast<std::uint64_t>(p.score));
  h.Add(static_cast<std::uint64_t>(p.lines));
  h.Add(p.level);
  h.Add(static_cast<std::uint64_t>(p.garbageIn));
  h.Add(static_cast<std::uint64_t>(p.attackOut));
  h.Add(p.clearing);
  h.Add(p.queue.size());
  for (std::uint8_t id : p.queue) h.Add(id);
}

}  // namespace

std::uint64_t GameStateHash() {
  Hasher h;
  AddPlayer(h, Player1);
  AddPlayer(h, Player2);
  h.Add(static_cast<std::uint64_t>(GameState));
  h.Add(static_cast<std::uint64_t>(LastFall1));
  h.Add(static_cast<std::uint64_t>(LastFall2));
  h.Add(static_cast<std::uint64_t>(FallInterval1));
  h.Add(static_cast<std::uint64_t>(FallInterval2));
  RandomSnapshot random{};
  SaveRandomState(&random);
  for (std::uint64_t v : random) h.Add(v);
  return h.h;
}

}  // namespace plodix::net
