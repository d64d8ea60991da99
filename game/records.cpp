#include "game/records.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "input/settings.h"
#include "platform/files.h"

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

struct RecordsState {
  RecordsTable table;
  bool loaded = false;
  // The file is not ours to write: too large, or not a regular file.
  bool fileLeftAlone = false;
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

std::string DateNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm* utc = std::gmtime(&now);
  char text[32] = "";
  if (utc) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  return text;
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// Keeps a file that is not a records table under a name of its own beside
// it (Records.json.damaged, then .damaged-2 and so on), never over another.
void KeepAside(const std::string& path) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::string aside = path + ".damaged";
    if (n > 1) aside += "-" + std::to_string(n);
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
      std::cerr << "plodix: " << path << " is not a records table and could not be moved aside ("
                << ec.message() << "); it is left alone\n";
      state.fileLeftAlone = true;
    } else {
      std::cerr << "plodix: " << path << " is not a records table; kept as " << aside
                << ", a new table begins\n";
    }
    return;
  }
  state.fileLeftAlone = true;
}

void Load() {
  state.loaded = true;
  if (SettingsFolder.empty()) return;
  const std::string path = RecordsFilePath();
  std::string bytes;
  switch (ReadFileBounded(path, static_cast<std::size_t>(kMaxRecordsFileSize), &bytes)) {
    case BoundedRead::kMissing:
      return;
    case BoundedRead::kTooBig:
      std::cerr << "plodix: " << path << " is over 1 MiB; it is not read and not rewritten\n";
      state.fileLeftAlone = true;
      return;
    case BoundedRead::kUnusable:
      std::cerr << "plodix: " << path << " cannot be read; it is left alone\n";
      state.fileLeftAlone = true;
      return;
    case BoundedRead::kOk:
      break;
  }
  if (!ParseRecords(bytes, &state.table)) KeepAside(path);
}

void Save() {
  if (SettingsFolder.empty() || state.fileLeftAlone) return;
  const std::string path = RecordsFilePath();
  std::error_code ec;
  std::filesystem::create_directories(FolderOf(path), ec);
  std::string why;
  if (!ReplaceFileAtomically(path, SerializeRecords(state.table), &why)) {
    std::cerr << "plodix: the records could not be saved to " << path << ": " << why << '\n';
  }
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
  json versus = json::object();
  for (PlayerKind kind : kKinds) {
    const VersusTally& t = table.versus[KindIndex(kind)];
    versus[std::string(PlayerKindName(kind))] = {{"wins", t.wins}, {"losses", t.losses}};
  }
  const json file = {
      {kFormatKey, kFormatName}, {kVersionKey, kVersion}, {"Solo", solo}, {"Versus", versus}};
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
  json dump = json::parse(SerializeRecords(Table()));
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

void SetRecordsEnabled(bool enabled) { state.enabled = enabled; }
bool RecordsEnabled() { return state.enabled; }

void BeginRecordedGame() {
  state.counted = false;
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
    record.date = DateNow();
    state.lastSoloPlace = InsertSoloRecord(&Table(), record);
    if (state.lastSoloPlace >= 0) Save();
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
  RecordsTable& table = Table();
  if (state.counted) {
    // Both wells topped out in one frame: the later one lost.
    if (state.countedWin == won && state.countedKind == kind) return;
    VersusTally& before = table.versus[state.countedKind];
    std::int64_t& undone = state.countedWin ? before.wins : before.losses;
    if (undone > 0) --undone;
  }
  state.counted = true;
  state.countedKind = kind;
  state.countedWin = won;
  ++(won ? table.versus[kind].wins : table.versus[kind].losses);
  Save();
}

void ResetRecords() { state = RecordsState{}; }

}  // namespace plodix
