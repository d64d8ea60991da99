// Records reader: the fuzz input is Records.json. A file that reads as a
// table must hold at most ten solo games, best first, with no negative
// figure, and must write out to a file that reads back to the same table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/records.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "records invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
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
