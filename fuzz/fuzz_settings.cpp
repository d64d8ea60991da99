// Settings reader and rewriter: the fuzz input is Settings.ini. It is read,
// the display keys are rewritten, and it is read again. The rewrite must read
// back with the saved display values and with every key binding as first
// read; it must keep every line it does not change byte for byte, line end
// included (only the three display keys' lines may change or be added), keep
// the file's mark; and it must never leave a temporary file behind. Then the
// player settings and pad buttons read must lie in their ranges, and saving
// the game settings (with a key, a pad button and a volume changed as the
// input's bytes say) must read back as saved, and a second save must leave
// the file as it is.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/state.h"
#include "input/settings.h"
#include "support/fake_platform.h"

namespace {

namespace fs = std::filesystem;

// A private folder, on tmpfs when there is one (the rewrite syncs to disk).
std::string MakeFolder() {
  std::string base = "/dev/shm";
  if (!fs::is_directory(base)) base = fs::temp_directory_path().string();
  std::string pattern = base + "/plodix-fuzz-settings-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  static std::string made = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(made, ec);
  });
  return pattern + "/";
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "settings invariant broken: %s\n", what);
    std::abort();
  }
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool IsSection(std::string_view text) {
  text = TrimLeft(text);
  return !text.empty() && text.front() == '[';
}

// Whether the line holds Width, Height or FullScreen (in any case).
bool IsDisplayKey(std::string_view text) {
  text = TrimLeft(text);
  if (text.empty() || text.front() == ';') return false;
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  std::string key(text.substr(0, eq));
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key == "width" || key == "height" || key == "fullscreen";
}

bool SameLine(const plodix::SettingsLine& a, const plodix::SettingsLine& b) {
  return a.bytes == b.bytes && a.end == b.end;
}

// Walks the lines before and after the rewrite side by side: a line is the
// same, or a display key's line before any section replaced in place (same
// line end), or a display key's line added before the first section or at
// the end. A last line without a line end may gain one when lines are added
// after it. At most three lines change or are added.
void CheckOnlyDisplayLinesChanged(const std::string& before, const std::string& after) {
  using plodix::SettingsText;
  const SettingsText in = plodix::SplitSettingsText(before);
  const SettingsText out = plodix::SplitSettingsText(after);
  std::string joined = in.mark;
  for (const auto& line : in.lines) joined += line.bytes + line.end;
  Check(joined + in.tail == before, "split is not lossless");
  Check(out.mark == in.mark && out.encoding == in.encoding && out.tail == in.tail,
        "mark, encoding or odd last byte changed");
  std::size_t i = 0, j = 0, written = 0;
  bool pastSection = false;
  while (i < in.lines.size()) {
    const auto& a = in.lines[i];
    const bool last = i + 1 == in.lines.size();
    const bool more = j < out.lines.size();
    const bool gainedEnd =
        last && a.end.empty() && more && !out.lines[j].end.empty() && j + 1 < out.lines.size();
    if (more && (SameLine(a, out.lines[j]) || (gainedEnd && a.bytes == out.lines[j].bytes))) {
      // unchanged
    } else if (more && !pastSection && IsDisplayKey(a.text) && IsDisplayKey(out.lines[j].text) &&
               (a.end == out.lines[j].end || gainedEnd)) {
      ++written;  // replaced in place
    } else if (more && !pastSection && IsDisplayKey(out.lines[j].text)) {
      ++written;  // added before this line
      ++j;
      continue;
    } else {
      Check(false, "a line the rewrite does not change was lost or altered");
    }
    if (IsSection(a.text)) pastSection = true;
    ++i;
    ++j;
  }
  for (; j < out.lines.size(); ++j) {
    Check(!pastSection && IsDisplayKey(out.lines[j].text), "a line other than a display key added");
    ++written;
  }
  // A key that already held its value keeps its line.
  Check(written <= 3, "more than three display keys written");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  static FakePlatform* platform = new FakePlatform();
  static const std::string folder = MakeFolder();

  // The last byte, when there is one, also picks the choice to save.
  const int resolution = size ? data[size - 1] % 4 : 0;
  const int fullScreen = size ? (data[size - 1] >> 2) & 1 : 0;
  const std::string before(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(folder + "Settings.ini", std::ios::binary | std::ios::trunc);
    out << before;
  }

  ResetAllState();
  SettingsFolder = folder;
  LoadSettingsAndOpenWindow();
  const auto bindings = KeyBindings;
  Check(platform->window.opened && platform->window.width >= 1 &&
            platform->window.width <= platform->window.displayW && platform->window.height >= 1 &&
            platform->window.height <= platform->window.displayH,
        "window size");
  platform->window.opened = false;

  Check(SaveDisplaySettings(resolution, fullScreen), "save refused");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  Check(entries == 1, "temporary file left");
  CheckOnlyDisplayLinesChanged(before, ReadAll(folder + "Settings.ini"));

  ResetAllState();
  SettingsFolder = folder;
  LoadSettingsAndOpenWindow();
  Check(StoredWidth == ResolutionTable[resolution].width, "width read back");
  Check(StoredHeight == ResolutionTable[resolution].height, "height read back");
  Check(FullScreenAtStart == fullScreen, "full screen read back");
  Check(KeyBindings == bindings, "key bindings kept");
  platform->window.opened = false;

  for (const OptionalSettingsKey& key : kOptionalSettingsKeys) {
    const int value = Prefs.*key.field;
    Check(value >= key.minValue && value <= key.maxValue, "player setting out of range");
  }
  for (std::int32_t button : PadBindings) Check(IsBindablePadButton(button), "pad binding");
  if (size) {
    const std::uint8_t pick = data[0];
    static_cast<void>(BindKey(pick & 1, (pick >> 1) % 7, data[size / 2]));
    static_cast<void>(BindPadButton((pick >> 4) & 1, (pick >> 5) % 3,
                                    kBindablePadButtons[data[size / 2] % 8]));
    Prefs.musicVolume = pick % 101;
  }
  const auto keys = KeyBindings;
  const auto pads = PadBindings;
  const GameSettings prefs = Prefs;
  Check(SaveGameSettings(), "game settings save refused");
  const std::string saved = ReadAll(folder + "Settings.ini");
  Check(SaveGameSettings() && ReadAll(folder + "Settings.ini") == saved, "second save changed it");
  entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  Check(entries == 1, "temporary file left");

  ResetAllState();
  SettingsFolder = folder;
  LoadSettingsAndOpenWindow();
  Check(KeyBindings == keys, "key bindings read back");
  Check(PadBindings == pads, "pad bindings read back");
  for (const OptionalSettingsKey& key : kOptionalSettingsKeys) {
    Check(Prefs.*key.field == prefs.*key.field, "player setting read back");
  }
  platform->window.opened = false;
  ResetAllState();
  return 0;
}
