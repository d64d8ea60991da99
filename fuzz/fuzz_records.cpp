// Records reader and save: the fuzz input is Records.json. A file that reads
// as a table must hold at most ten solo games, best first, with no negative
// figure, and must write out to a file that reads back to the same table.
// Then the input is what another game left in the settings folder after
// this one read its table, and this game saves a solo game and a versus win
// under the records' lock: a table gains exactly those two results and keeps
// everything else it held; anything else is kept aside byte for byte and a
// new table holds what this game knew and its two results.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/player.h"
#include "game/player_kind.h"
#include "game/records.h"
#include "input/settings.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "records invariant broken: %s\n", what);
    std::abort();
  }
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The scores of a table, best first.
std::vector<std::int64_t> Scores(const plodix::RecordsTable& table) {
  std::vector<std::int64_t> scores;
  for (const plodix::SoloRecord& r : table.solo) scores.push_back(r.score);
  return scores;
}

// The input as the file found at a save; aborts when the save lost or
// changed anything it should have kept.
void CheckSave(std::string_view bytes) {
  using namespace plodix;
  namespace fs = std::filesystem;
  static const fs::path folder = [] {
    std::string name = (fs::temp_directory_path() / "plodix-fuzz-records.XXXXXX").string();
    Check(::mkdtemp(name.data()) != nullptr, "no folder to save in");
    std::cerr.rdbuf(nullptr);  // one line per damaged file is no news here
    return fs::path(name);
  }();
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  const fs::path file = folder / "Records.json";
  SettingsFolder = folder.string() + "/";
  RecordsTable known;
  known.solo.push_back({300, 3, 0, 60000, "2026-01-01T00:00:00Z"});
  known.versus[static_cast<int>(PlayerKind::kEasy)].wins = 1;
  std::ofstream(file, std::ios::binary) << SerializeRecords(known);
  ResetRecords();
  Check(Scores(Records()) == Scores(known), "the table was not read");
  std::ofstream(file, std::ios::binary) << bytes;

  GameMode = kModeSolo;
  PlayerKinds = {PlayerKind::kHuman, PlayerKind::kEasy};
  BeginRecordedGame();
  Player1.score = 500;
  RecordGameEnd(Player1);
  GameMode = kModeVersus;
  BeginRecordedGame();
  RecordGameEnd(Player2);

  RecordsTable found;
  const bool wasTable = ParseRecords(bytes, &found);
  RecordsTable expected = wasTable ? found : known;
  SoloRecord ours;
  ours.score = 500;
  InsertSoloRecord(&expected, ours);
  VersusTally& easy = expected.versus[static_cast<int>(PlayerKind::kEasy)];
  easy.wins = std::min<std::int64_t>(easy.wins + 1, std::int64_t{1} << 53);
  RecordsTable saved;
  Check(ParseRecords(ReadAll(file), &saved), "the saved file is not a table");
  Check(Scores(saved) == Scores(expected), "a solo game was lost or made up");
  for (std::size_t k = 0; k < saved.versus.size(); ++k) {
    Check(saved.versus[k].wins == expected.versus[k].wins &&
              saved.versus[k].losses == expected.versus[k].losses,
          "a versus result was lost or made up");
  }
  Check(saved.otherMembers == expected.otherMembers, "another member was lost");
  Check(saved.otherOpponents == expected.otherOpponents, "another opponent was lost");
  Check(SerializeRecords(Records()) == SerializeRecords(saved), "the table in use is not the file's");
  Check(LastSoloPlace() == -1, "a versus game kept the solo place");
  if (!wasTable) Check(ReadAll(folder / "Records.json.damaged") == bytes, "damage not kept aside");
  ResetRecords();
  SettingsFolder.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size <= static_cast<std::size_t>(kMaxRecordsFileSize)) CheckSave(bytes);
  RecordsTable table;
  if (!ParseRecords(bytes, &table)) {
    Check(table.solo.empty(), "a refused file changed the table");
    return 0;
  }
  Check(table.solo.size() <= static_cast<std::size_t>(kMaxSoloRecords), "more than ten games");
  for (std::size_t i = 0; i < table.solo.size(); ++i) {
    const SoloRecord& r = table.solo[i];
    Check(r.score >= 0 && r.lines >= 0 && r.level >= 0 && r.durationMs >= 0, "negative figure");
    Check(i == 0 || table.solo[i - 1].score >= r.score, "not best first");
  }
  for (const VersusTally& t : table.versus) Check(t.wins >= 0 && t.losses >= 0, "negative tally");
  const std::string written = SerializeRecords(table);
  RecordsTable again;
  Check(ParseRecords(written, &again), "the written table does not read back");
  Check(SerializeRecords(again) == written, "the table changed on the way through the file");
  return 0;
}
