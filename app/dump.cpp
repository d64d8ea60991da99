#include "app/dump.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "app/app.h"
#include "game/player.h"
#include "media/media.h"
#include "platform/files.h"

namespace plodix {
namespace {

std::vector<DumpSection>& Sections() {
  static std::vector<DumpSection> sections;
  return sections;
}

// The letter of a settled cell: the piece it came from, "G" for garbage,
// "." when empty, "?" for any other code.
char CellLetter(const Cell& cell) {
  if (cell.code == kCellEmpty) return '.';
  if (cell.code == kCellGarbage) return 'G';
  const int piece = CellPiece(cell.code);
  return piece >= 0 ? "IJLSZTO"[piece] : '?';
}

}  // namespace

void AddDumpSection(DumpSection section) {
  if (section) Sections().push_back(std::move(section));
}

void ResetDumpSections() { Sections().clear(); }

nlohmann::json DumpPlayer(const PlayerState& p) {
  nlohmann::json j;
  j["score"] = p.score;
  j["lines"] = p.lines;
  j["level"] = p.level;
  j["pieceId"] = p.pieceId;
  j["pieceX"] = p.pieceX;
  j["pieceY"] = p.pieceY;
  j["holdId"] = p.holdId;
  nlohmann::json queue = nlohmann::json::array();
  const std::size_t n = std::min<std::size_t>(p.queue.size(), 7);
  for (std::size_t i = 0; i < n; ++i) queue.push_back(p.queue[i]);
  j["queue"] = std::move(queue);
  j["garbageIn"] = p.garbageIn;
  nlohmann::json rows = nlohmann::json::array();
  for (int row = kFirstVisibleRow; row <= kFloorRow; ++row) {
    std::string line(kWellColumns, '.');
    for (int col = 0; col < kWellColumns; ++col) line[col] = CellLetter(p.board[col][row]);
    rows.push_back(std::move(line));
  }
  j["rows"] = std::move(rows);
  return j;
}

nlohmann::json DumpState() {
  nlohmann::json j;
  j["AppState"] = AppState;
  j["GameState"] = GameState;
  j["GameMode"] = GameMode;
  j["Player1"] = DumpPlayer(Player1);
  j["Player2"] = DumpPlayer(Player2);
  for (const DumpSection& section : Sections()) section(j);
  return j;
}

bool WriteDump(const std::string& path) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << DumpState().dump(2) << '\n';
  return static_cast<bool>(out);
}

}  // namespace plodix
