#include "game/records.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "input/settings.h"
#include "platform/files.h"
#include "platform/wall_clock.h"

namespace plodix {

namespace {

using json = nlohmann::json;

constexpr const char* kFormatKey = "Format";
constexpr const char* kFormatName = "Plodix records";
constexpr const char* kVersionKey = "Version";
constexpr int kVersion = 1;
// The table nests three levels deep; a file nesting deeper is not one.
constexpr int kMaxNesting = 4;
// Counts far beyond any real game still fit; larger ones are damage.
constexpr std::int64_t kMaxCount = std::int64_t{1} << 53;

constexpr PlayerKind kKinds[] = {PlayerKind::kHuman, PlayerKind::kEasy, PlayerKind::kNormal,
                                 PlayerKind::kHard, PlayerKind::kOnline};

// Results of this run not yet in the file: the solo games to enter (the
// best kMaxSoloRecords of them, oldest first) and the change to each versus
// tally (negative when a count was moved).
struct PendingResults {
  std::vector<SoloRecord> solo;
  std::array<VersusTally, 5> versus{};
  // The last of solo is the game that just ended (not yet saved).
  bool lastIsCurrent = false;
};

struct RecordsState {
  RecordsTable table;  // in use: the file's table with this run's results
  RecordsTable saved;  // as last read from the file or written to it
  PendingResults pending;
  bool loaded = false;
  // The file is not ours to write: too large, not a regular file, read-only,
  // not a table and impossible to keep aside, or its lock file unusable.
  // Results stay in memory.
  bool fileLeftAlone = false;
  // A save met the lock held by another game: it is tried again each frame
  // (never waiting) until the lock is free.
  bool saveDue = false;
  bool enabled = true;
  int lastSoloPlace = -1;
  // The game in progress: whether its end was counted, and how (versus).
  bool counted = false;
  int countedKind = 0;
  bool countedWin = false;
};
RecordsState state;

int KindIndex(PlayerKind kind) { return static_cast<int>(kind); }

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
int NestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char ch : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (ch == '\\') {
        escaped = true;
      } else if (ch == '"') {
        inString = false;
      }
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return deepest;
}

bool ReadCount(const json& object, const char* name, std::int64_t* out) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return false;
  const std::int64_t v = it->get<std::int64_t>();
  if (v < 0 || v > kMaxCount) return false;
  *out = v;
  return true;
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string LockFilePath() { return RecordsFilePath() + ".lock"; }

// Keeps a file that is not a records table under a name of its own beside
// it (Records.json.damaged, then .damaged-2 and so on), never over another.
// False, after saying so, when it could not be moved: it is then left alone
// and the results of this run are kept in memory only.
bool KeepAside(const std::string& path) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::string aside = path + ".damaged";
    if (n > 1) aside += "-" + std::to_string(n);
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
      std::cerr << "plodix: " << path << " is not a records table and could not be moved aside ("
                << ec.message() << "); it is left alone, the results of this run are kept in "
                << "memory only\n";
      state.fileLeftAlone = true;
      return false;
    }
    std::cerr << "plodix: " << path << " is not a records table; kept as " << aside
              << ", a new table begins\n";
    return true;
  }
  std::cerr << "plodix: " << path << " is not a records table and cannot be kept aside ("
            << path << ".damaged to .damaged-999 all exist); it is left alone, the results "
            << "of this run are kept in memory only\n";
  state.fileLeftAlone = true;
  return false;
}

enum class FileRead { kTable, kMissing, kSetAside, kLeftAlone };

// Reads the file into *table. A file that is not a table is kept aside
// (kSetAside); one that must not be rewritten sets fileLeftAlone after
// saying why (kLeftAlone). *bytes: the file as read, when it is a table.
FileRead ReadTableFile(const std::string& path, RecordsTable* table, std::string* bytes) {
  switch (ReadFileBounded(path, static_cast<std::size_t>(kMaxRecordsFileSize), bytes)) {
    case BoundedRead::kMissing:
      return FileRead::kMissing;
    case BoundedRead::kTooBig:
      std::cerr << "plodix: " << path << " is over 1 MiB; it is not read and not rewritten\n";
      state.fileLeftAlone = true;
      return FileRead::kLeftAlone;
    case BoundedRead::kUnusable:
      std::cerr << "plodix: " << path << " cannot be read; it is left alone\n";
      state.fileLeftAlone = true;
      return FileRead::kLeftAlone;
    case BoundedRead::kOk:
      break;
  }
  if (ParseRecords(*bytes, table)) return FileRead::kTable;
  bytes->clear();
  return KeepAside(path) ? FileRead::kSetAside : FileRead::kLeftAlone;
}

// The lock file cannot serve, and never will in this run: the file is left
// alone, said once.
void LockUnusable(const FileLock& lock) {
  std::cerr << "plodix: the records are not saved to " << RecordsFilePath() << ": " << lock.why()
            << "; the results of this run are kept in memory only\n";
  state.fileLeftAlone = true;
}

void Load() {
  state.loaded = true;
  if (SettingsFolder.empty()) return;
  const std::string path = RecordsFilePath();
  std::string bytes;
  RecordsTable read;
  const BoundedRead got =
      ReadFileBounded(path, static_cast<std::size_t>(kMaxRecordsFileSize), &bytes);
  if (got == BoundedRead::kMissing || (got == BoundedRead::kOk && ParseRecords(bytes, &read))) {
    state.saved = read;
    state.table = std::move(read);
    return;
  }
  // A file that is not a table is read again under the lock before it is
  // kept aside, so that a table another game put in place since is not
  // taken for damage. With the lock held elsewhere a fresh table begins for
  // now; the next save looks at the file again under the lock.
  std::optional<FileLock> lock;
  if (got == BoundedRead::kOk) {
    lock.emplace(LockFilePath(), 0);
    if (!lock->held()) {
      if (lock->unusable()) LockUnusable(*lock);
      state.saved = state.table = RecordsTable{};
      return;
    }
  }
  if (ReadTableFile(path, &read, &bytes) != FileRead::kTable) read = RecordsTable{};
  state.saved = read;
  state.table = std::move(read);
}

// Enters the pending results into base: the table in use. *lastPlace: the
// place of the solo game that just ended (-1 when it is not in the table).
RecordsTable WithPending(const RecordsTable& base, int* lastPlace) {
  RecordsTable table = base;
  *lastPlace = -1;
  int place = -1;
  for (const SoloRecord& r : state.pending.solo) place = InsertSoloRecord(&table, r);
  if (state.pending.lastIsCurrent) *lastPlace = place;
  for (std::size_t k = 0; k < table.versus.size(); ++k) {
    VersusTally& t = table.versus[k];
    const VersusTally& add = state.pending.versus[k];
    t.wins = std::clamp<std::int64_t>(t.wins + add.wins, 0, kMaxCount);
    t.losses = std::clamp<std::int64_t>(t.losses + add.losses, 0, kMaxCount);
  }
  return table;
}

RecordsTable& Table();

// The results of this run not yet in the file, in words ("the solo games
// of 500 and 400 points, 1 win against easy"); empty when there are none.
std::string PendingInWords() {
  std::string words;
  auto add = [&words](const std::string& part) {
    if (!words.empty()) words += ", ";
    words += part;
  };
  const std::vector<SoloRecord>& solo = state.pending.solo;
  if (!solo.empty()) {
    std::string scores;
    for (std::size_t i = 0; i < solo.size(); ++i) {
      if (i > 0) scores += i + 1 == solo.size() ? " and " : ", ";
      scores += std::to_string(solo[i].score);
    }
    add((solo.size() == 1 ? "the solo game of " : "the solo games of ") + scores + " points");
  }
  for (PlayerKind kind : kKinds) {
    const VersusTally& t = state.pending.versus[KindIndex(kind)];
    auto count = [](std::int64_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 || n == -1 ? one : many);
    };
    const std::string against = std::string(" against ") + std::string(PlayerKindName(kind));
    if (t.wins != 0) add(count(t.wins, "win", "wins") + against);
    if (t.losses != 0) add(count(t.losses, "loss", "losses") + against);
  }
  return words;
}

enum class SaveResult {
  kSaved,      // the file holds this run's results (or nothing was to save)
  kBusy,       // another game holds the lock
  kFailed,     // the file could not be written (*why)
  kLeftAlone,  // the file is not ours to write (said on stderr)
};

// Saves this run's results: the file is read again and they are added to
// what it holds now (another game sharing the folder may have saved since),
// under the lock that such games take in turn, waiting at most waitMs for
// it. Results that could not be saved stay pending.
SaveResult WriteResults(int waitMs, std::string* why) {
  int place = -1;
  const std::string path = RecordsFilePath();
  std::error_code ec;
  std::filesystem::create_directories(FolderOf(path), ec);
  const FileLock lock(LockFilePath(), waitMs);
  if (!lock.held()) {
    if (lock.unusable()) {
      LockUnusable(lock);
      return SaveResult::kLeftAlone;
    }
    *why = lock.why();
    return lock.busy() ? SaveResult::kBusy : SaveResult::kFailed;
  }
  RecordsTable base = state.saved;
  std::string bytes;
  switch (ReadTableFile(path, &base, &bytes)) {
    case FileRead::kTable:
      break;
    case FileRead::kMissing:
    case FileRead::kSetAside:
      // A new file, from the table as this game last knew it.
      base = state.saved;
      break;
    case FileRead::kLeftAlone:
      return SaveResult::kLeftAlone;
  }
  if (!bytes.empty() && IsReadOnlyFile(path)) {
    std::cerr << "plodix: " << path << " is read-only; it is not rewritten, the results of "
              << "this run are kept in memory only\n";
    state.fileLeftAlone = true;
    state.saved = base;
    state.table = WithPending(base, &place);
    state.lastSoloPlace = place;
    return SaveResult::kLeftAlone;
  }
  state.table = WithPending(base, &place);
  state.lastSoloPlace = place;
  // A file that already holds the table (this game did not enter it) is
  // left as it is, however it is laid out.
  const std::string text = SerializeRecords(state.table);
  const bool unchanged = !bytes.empty() && text == SerializeRecords(base);
  if (!unchanged && !ReplaceFileAtomically(path, text, why)) {
    state.saved = std::move(base);
    return SaveResult::kFailed;
  }
  state.saved = state.table;
  state.pending = PendingResults{};
  return SaveResult::kSaved;
}

// One try at saving while the game runs, never waiting for the lock: held
// by another game, the save is tried again next frame.
void TrySaveNow() {
  std::string why;
  const SaveResult result = WriteResults(0, &why);
  state.saveDue = result == SaveResult::kBusy;
  if (result == SaveResult::kFailed) {
    std::cerr << "plodix: the records could not be saved to " << RecordsFilePath() << ": " << why
              << "; they go with the next save, or at exit\n";
  }
}

// A game ended: its results show in the table at once, and are saved.
void Save() {
  Table();
  int place = -1;
  state.table = WithPending(state.saved, &place);
  state.lastSoloPlace = place;
  if (SettingsFolder.empty() || state.fileLeftAlone) return;
  TrySaveNow();
}

RecordsTable& Table() {
  if (!state.loaded) Load();
  return state.table;
}

}  // namespace

std::string SerializeRecords(const RecordsTable& table) {
  json solo = json::array();
  for (const SoloRecord& r : table.solo) {
    solo.push_back({{"score", r.score},
                    {"lines", r.lines},
                    {"level", r.level},
                    {"durationMs", r.durationMs},
                    {"date", r.date}});
  }
  json versus = table.otherOpponents.is_object() ? table.otherOpponents : json::object();
  for (PlayerKind kind : kKinds) {
    const VersusTally& t = table.versus[KindIndex(kind)];
    versus[std::string(PlayerKindName(kind))] = {{"wins", t.wins}, {"losses", t.losses}};
  }
  json file = table.otherMembers.is_object() ? table.otherMembers : json::object();
  file[kFormatKey] = kFormatName;
  file[kVersionKey] = kVersion;
  file["Solo"] = std::move(solo);
  file["Versus"] = std::move(versus);
  return file.dump(2) + "\n";
}

bool ParseRecords(std::string_view bytes, RecordsTable* table) {
  if (NestingDepth(bytes) > kMaxNesting) return false;
  const json file = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!file.is_object()) return false;
  auto format = file.find(kFormatKey);
  auto version = file.find(kVersionKey);
  if (format == file.end() || *format != kFormatName) return false;
  if (version == file.end() || *version != kVersion) return false;
  RecordsTable read;
  auto solo = file.find("Solo");
  if (solo == file.end() || !solo->is_array()) return false;
  for (const json& entry : *solo) {
    if (!entry.is_object()) return false;
    SoloRecord r;
    if (!ReadCount(entry, "score", &r.score) || !ReadCount(entry, "lines", &r.lines) ||
        !ReadCount(entry, "level", &r.level) || !ReadCount(entry, "durationMs", &r.durationMs)) {
      return false;
    }
    auto date = entry.find("date");
    if (date == entry.end() || !date->is_string() ||
        date->get_ref<const std::string&>().size() > 64)
      return false;
    r.date = date->get<std::string>();
    read.solo.push_back(std::move(r));
  }
  // Best first, whatever order the file gave; the best ten are kept.
  std::stable_sort(read.solo.begin(), read.solo.end(),
                   [](const SoloRecord& a, const SoloRecord& b) { return a.score > b.score; });
  if (read.solo.size() > static_cast<std::size_t>(kMaxSoloRecords)) {
    read.solo.resize(kMaxSoloRecords);
  }
  auto versus = file.find("Versus");
  if (versus == file.end() || !versus->is_object()) return false;
  // Whatever else the file holds is kept for the next save, untouched.
  for (auto it = file.begin(); it != file.end(); ++it) {
    if (it.key() != kFormatKey && it.key() != kVersionKey && it.key() != "Solo" &&
        it.key() != "Versus") {
      read.otherMembers[it.key()] = it.value();
    }
  }
  for (auto it = versus->begin(); it != versus->end(); ++it) {
    if (!std::any_of(std::begin(kKinds), std::end(kKinds),
                     [&](PlayerKind kind) { return it.key() == PlayerKindName(kind); })) {
      read.otherOpponents[it.key()] = it.value();
    }
  }
  for (PlayerKind kind : kKinds) {
    auto it = versus->find(std::string(PlayerKindName(kind)));
    if (it == versus->end()) continue;  // no games against this kind yet
    VersusTally& t = read.versus[KindIndex(kind)];
    if (!it->is_object() || !ReadCount(*it, "wins", &t.wins) ||
        !ReadCount(*it, "losses", &t.losses)) {
      return false;
    }
  }
  *table = std::move(read);
  return true;
}

nlohmann::json RecordsJson() {
  // The game's own figures only, not the members it keeps for others.
  RecordsTable known = Table();
  known.otherMembers = json::object();
  known.otherOpponents = json::object();
  json dump = json::parse(SerializeRecords(known));
  dump.erase(kFormatKey);
  dump.erase(kVersionKey);
  dump["LastSoloPlace"] = state.lastSoloPlace + 1;
  return dump;
}

int InsertSoloRecord(RecordsTable* table, const SoloRecord& record) {
  auto at =
      std::upper_bound(table->solo.begin(), table->solo.end(), record.score,
                       [](std::int64_t score, const SoloRecord& r) { return score > r.score; });
  const int place = static_cast<int>(at - table->solo.begin());
  if (place >= kMaxSoloRecords) return -1;
  table->solo.insert(at, record);
  if (table->solo.size() > static_cast<std::size_t>(kMaxSoloRecords)) {
    table->solo.resize(kMaxSoloRecords);
  }
  return place;
}

std::string RecordsFilePath() { return SettingsFolder + "Records.json"; }

const RecordsTable& Records() { return Table(); }

int LastSoloPlace() { return state.lastSoloPlace; }

bool LastGameCounted() { return state.counted; }

void RemoveStaleRecordsTemporaries(std::filesystem::file_time_type before) {
  if (SettingsFolder.empty()) return;
  const std::string folder = FolderOf(RecordsFilePath());
  const std::string name = std::filesystem::path(RecordsFilePath()).filename().string();
  // The lock (and with it the lock file) only when there is something to
  // remove; without it a save may be writing its temporary at this moment.
  bool any = false;
  RemoveStaleTemporaries(
      folder,
      [&](const std::string& file) {
        any = any || file == name;
        return false;
      },
      before);
  if (!any) return;
  // Never waited for: with another game saving, they go at a later start.
  const FileLock lock(LockFilePath(), 0);
  if (!lock.held()) return;
  RemoveStaleTemporaries(
      folder, [&name](const std::string& file) { return file == name; }, before);
}

void SaveRecordsWhenFree() {
  if (state.saveDue && !state.fileLeftAlone && !SettingsFolder.empty()) TrySaveNow();
}

void SaveRecordsAtExit(int waitMs) {
  state.saveDue = false;
  if (SettingsFolder.empty() || state.fileLeftAlone) return;
  const std::string lost = PendingInWords();
  if (lost.empty()) return;
  std::string why;
  const SaveResult result = WriteResults(waitMs, &why);
  if (result == SaveResult::kBusy || result == SaveResult::kFailed) {
    std::cerr << "plodix: the records could not be saved to " << RecordsFilePath() << ": " << why
              << "; lost: " << lost << '\n';
  }
}

void SetRecordsEnabled(bool enabled) { state.enabled = enabled; }

void BeginRecordedGame() {
  state.counted = false;
  state.pending.lastIsCurrent = false;
  state.lastSoloPlace = -1;
}

void RecordGameEnd(const PlayerState& loser) {
  if (!state.enabled) return;
  if (GameMode == kModeSolo) {
    if (state.counted || PlayerKinds[0] != PlayerKind::kHuman) return;
    state.counted = true;
    SoloRecord record;
    record.score = loser.score;
    record.lines = loser.lines;
    record.level = loser.level;
    record.durationMs = loser.playedMs;
    record.date = UtcTimeText();
    // Another game sharing the folder may have changed the table: whether
    // this one enters it is known once the file is read again.
    std::vector<SoloRecord>& pending = state.pending.solo;
    pending.push_back(std::move(record));
    state.pending.lastIsCurrent = true;
    // A game beaten by ten others of this run can never enter a table (of
    // equal scores the later one goes below).
    if (pending.size() > static_cast<std::size_t>(kMaxSoloRecords)) {
      auto worst = std::min_element(
          pending.begin(), pending.end(),
          [](const SoloRecord& a, const SoloRecord& b) { return a.score <= b.score; });
      if (worst + 1 == pending.end()) state.pending.lastIsCurrent = false;
      pending.erase(worst);
    }
    Save();
    return;
  }
  // The side counted: player 1, or player 2 when only player 2 is a person
  // at this machine.
  int side = 0;
  if (PlayerKinds[0] != PlayerKind::kHuman) {
    if (PlayerKinds[1] != PlayerKind::kHuman) return;
    side = 1;
  }
  const int loserSide = &loser == &Player2 ? 1 : 0;
  const bool won = loserSide != side;
  const int kind = KindIndex(PlayerKinds[1 - side]);
  Table();
  VersusTally& change = state.pending.versus[kind];
  if (state.counted) {
    // Both wells topped out in one frame: the later one lost.
    if (state.countedWin == won && state.countedKind == kind) return;
    VersusTally& undone = state.pending.versus[state.countedKind];
    --(state.countedWin ? undone.wins : undone.losses);
  }
  state.counted = true;
  state.countedKind = kind;
  state.countedWin = won;
  ++(won ? change.wins : change.losses);
  Save();
}

void ResetRecords() { state = RecordsState{}; }

}  // namespace plodix
