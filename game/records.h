// The records kept between runs in Records.json beside Settings.ini: the ten
// best solo games and the versus results against each kind of opponent.
// The table is read when first needed, written after every game that changes
// it (through a new file that replaces the old one), and a file that is not a
// records table is kept aside under another name, never deleted.
// Uses: game/player.h, game/player_kind.h, input/settings.h (the settings
// folder), platform/files.h, platform/wall_clock.h (the date), nlohmann-json.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/player.h"
#include "game/player_kind.h"

namespace plodix {

// One solo game of the table.
struct SoloRecord {
  std::int64_t score = 0;
  std::int64_t lines = 0;
  std::int64_t level = 0;
  std::int64_t durationMs = 0;  // time played, pauses excluded
  std::string date;             // when the game ended, UTC, "YYYY-MM-DDTHH:MM:SSZ"
};

struct VersusTally {
  std::int64_t wins = 0;
  std::int64_t losses = 0;
};

struct RecordsTable {
  std::vector<SoloRecord> solo;       // best first, at most kMaxSoloRecords
  std::array<VersusTally, 5> versus;  // by the opponent's PlayerKind
  // What this game does not know, written back as it was read: other
  // top-level members, and the results against other kinds of opponent.
  nlohmann::json otherMembers = nlohmann::json::object();
  nlohmann::json otherOpponents = nlohmann::json::object();
};

constexpr int kMaxSoloRecords = 10;
// A larger Records.json is not read and never rewritten.
constexpr std::int64_t kMaxRecordsFileSize = 1 << 20;

// The table's file form; ParseRecords reads it back. False, and *table left
// as it was, for anything that is not a records table of this game (not
// JSON, another document, a field of the wrong type or out of range).
std::string SerializeRecords(const RecordsTable& table);
bool ParseRecords(std::string_view bytes, RecordsTable* table);
// The table as the state dump shows it (the file form as JSON, plus
// "LastSoloPlace": the 1-based place of the last solo game, 0 when it did
// not enter the table or none ended yet).
nlohmann::json RecordsJson();

// Enters a game in the table, best score first (a game that ties a score
// goes below it); keeps the best kMaxSoloRecords. The 0-based place, or -1
// when the game did not enter the table.
int InsertSoloRecord(RecordsTable* table, const SoloRecord& record);

// SettingsFolder + "Records.json".
std::string RecordsFilePath();
// The table in use, read from the file on first use (see the file's rules
// above). With no settings folder set, the table lives in memory only.
const RecordsTable& Records();
// The 0-based place of the last solo game that ended, -1 when it did not
// enter the table or none ended yet.
int LastSoloPlace();
// Whether the game that ended last was counted in the records (false for a
// game played back, or by the computer alone, or still running).
bool LastGameCounted();

// Removes the temporary files that a game killed while saving the records
// left in the settings folder, those last written before `before` (the
// start of this process). Taken under the records' lock, so a save running
// in another game is never disturbed; never waited for (with the lock held
// elsewhere they go at a later start).
void RemoveStaleRecordsTemporaries(std::filesystem::file_time_type before);

// A save while the game runs never waits for the records' lock: held by
// another game sharing the folder, the results show in the table at once
// and the save is tried again each frame by this (nothing to do otherwise).
void SaveRecordsWhenFree();
// At exit, waits this long for another game to finish its own save (which
// takes milliseconds).
constexpr int kRecordsExitWaitMs = 5000;
// The program ends: results of this run not saved yet (the lock held, the
// file not written) get one more try, waiting at most waitMs for the lock;
// when that fails too, one line on stderr says which results are lost.
void SaveRecordsAtExit(int waitMs = kRecordsExitWaitMs);

// Off: games end without entering the records (games played back from a
// replay, or by the computer in place of the player). On at start-up.
void SetRecordsEnabled(bool enabled);

// A new game begins: its end has not been counted yet.
void BeginRecordedGame();
// The game ended and loser lost it. Solo: the game enters the table when a
// person played it. Versus: a win or a loss against the opponent's kind,
// counted from player 1's side, or from player 2's when only player 2 is a
// person at this machine; a game with no person at this machine is not
// counted. When both wells top out in one frame the later one lost, and the
// count is moved accordingly.
void RecordGameEnd(const PlayerState& loser);

// Start-up state: nothing read yet, records enabled.
void ResetRecords();

}  // namespace plodix
