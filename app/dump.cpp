#include "app/dump.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "game/match_fields.h"
#include "game/match_view.h"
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

// The dump's keys of a player, taken from the fields of the same name.
constexpr std::string_view kPlayerKeys[] = {"score",    "lines",     "level",      "pieceId",
                                            "pieceX",   "pieceY",    "holdId",     "garbageIn",
                                            "clearing", "landingRow", "comboBonus"};
// The dump's keys of the match's own fields.
struct MatchKey {
  std::string_view field;
  const char* key;
};
constexpr MatchKey kMatchKeys[] = {{"gameMode", "GameMode"},
                                   {"gameState", "GameState"},
                                   {"pauseMenuIndex", "PauseMenuIndex"},
                                   {"gameOverMenuIndex", "GameOverMenuIndex"}};
// Queued ids a player's dump shows.
constexpr std::size_t kQueueShown = 7;

// A player's part of the dump, built from its fields one at a time:
// kPlayerKeys as they are, the first queued ids as queue and the well's
// visible cells as rows, a letter each.
struct PlayerDump {
  nlohmann::json j = {{"queue", nlohmann::json::array()},
                      {"rows", std::vector<std::string>(kFloorRow - kFirstVisibleRow + 1,
                                                        std::string(kWellColumns, '.'))}};
  std::size_t queueShown = 0;

  template <class T>
  void Add(const FieldName& name, const T& value) {
    if (name.field == "board") {
      const int row = name.index2 - kFirstVisibleRow;
      if (name.index >= kWellColumns || row < 0 || name.index2 > kFloorRow) return;
      Cell cell;
      cell.code = static_cast<std::uint8_t>(value);
      j["rows"][static_cast<std::size_t>(row)].template get_ref<std::string&>()
          [static_cast<std::size_t>(name.index)] = CellLetter(cell);
    } else if (name.field == "queue.count") {
      queueShown = std::min<std::size_t>(static_cast<std::size_t>(value), kQueueShown);
    } else if (name.field == "queue") {
      if (static_cast<std::size_t>(name.index) < queueShown) j["queue"].push_back(value);
    } else if (std::find(std::begin(kPlayerKeys), std::end(kPlayerKeys), name.field) !=
               std::end(kPlayerKeys)) {
      j[std::string(name.field)] = value;
    }
  }
};

}  // namespace

void AddDumpSection(DumpSection section) {
  if (section) Sections().push_back(std::move(section));
}

void ResetDumpSections() { Sections().clear(); }

nlohmann::json DumpPlayer(const PlayerState& p) {
  PlayerDump dump;
  VisitPlayerFields(p, "", [&dump](const FieldName& name, const auto& value) { dump.Add(name, value); });
  return std::move(dump.j);
}

nlohmann::json DumpState() {
  nlohmann::json j;
  j["AppState"] = AppState;
  PlayerDump players[2];
  VisitMatchFields(TheMatch, [&](const FieldName& name, const auto& value) {
    if (!name.owner.empty()) return players[name.owner == "player2" ? 1 : 0].Add(name, value);
    for (const MatchKey& k : kMatchKeys) {
      if (k.field == name.field) j[k.key] = value;
    }
  });
  j["Player1"] = std::move(players[0].j);
  j["Player2"] = std::move(players[1].j);
  // Every field of the match by its own name, those the keys above show
  // and those they leave out.
  j["Match"] = MatchJson(TheMatch);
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
