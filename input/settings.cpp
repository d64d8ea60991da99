/*
 * Keeps the settings in force as globals (key bindings, pad bindings, game preferences, the stored
 * window size) and ties them to Settings.ini in the user's config folder.
 * LoadSettingsAndOpenWindow reads the file once, writing defaults first when it is missing, fills
 * the globals and opens the window. BindKey and BindPadButton change the globals in memory only;
 * SaveGameSettings and SaveDisplaySettings later reread the file and rewrite just the keys that
 * differ, through SetIniIntegers and an atomic replace, refusing with a note on stderr when the
 * file must not be touched. ResetSettings returns every global to its starting value.
 */
#include "input/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "input/actions.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "platform/web_page.h"

namespace plodix {

namespace {

// Key bindings start at the file's defaults (kSettingsKeys[3] onwards).
constexpr std::array<std::int64_t, kKeyBindingCount> DefaultBindings() {
  std::array<std::int64_t, kKeyBindingCount> bindings{};
  // The first three entries of kSettingsKeys are not bindings, so binding i reads entry 3 + i.
  for (int i = 0; i < kKeyBindingCount; ++i) bindings[i] = kSettingsKeys[3 + i].defaultValue;
  return bindings;
}

}  // namespace

std::string SettingsFolder;
// Player 1's actions come first and player 2's start at kP2Up, as BindKey indexes them.
std::array<std::int64_t, kKeyBindingCount> KeyBindings = DefaultBindings();
std::int64_t StoredWidth = 1280;
std::int64_t StoredHeight = 720;
int FullScreenAtStart = 0;
int RestartNeeded = 0;
GameSettings Prefs;
// Fixes the bindable set at these eight buttons, so Start, Back and the d-pad can never be bound.
static_assert(kBindablePadButtons == std::array<std::int32_t, 8>{kPadA, kPadB, kPadX, kPadY,
                                                               kPadLeftShoulder, kPadRightShoulder,
                                                               kPadLeftThumb, kPadRightThumb});
// The PadBindings initialiser below spells out A, X, Y for each player; this check breaks the
// build if the first three file defaults change away from it.
static_assert(kPadSettingsKeys[0].defaultValue == kPadA &&
              kPadSettingsKeys[1].defaultValue == kPadX &&
              kPadSettingsKeys[2].defaultValue == kPadY);
// One group of kPadActionsPerPlayer slots per player, player 2 starting at kPadActionsPerPlayer.
std::array<std::int32_t, kPadBindingCount> PadBindings = {kPadA, kPadX, kPadY,
                                                          kPadA, kPadX, kPadY};

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
// Largest display side taken as real for a full-screen window.
constexpr std::int64_t kMaxWindowSide = 16384;

using ReadResult = BoundedRead;

// The settings file's bytes, up to kMaxSettingsFileSize; anything but a
// regular file is unusable and is neither parsed nor rewritten.
ReadResult ReadSettingsBytes(const std::string& path, std::string* bytes) {
  // The bound keeps a huge file from being read whole; the result tells callers whether the bytes
  // are complete.
  return ReadFileBounded(path, static_cast<std::size_t>(kMaxSettingsFileSize), bytes);
}

// The lines that are read from what ReadSettingsBytes gave: of a file cut at
// the bound, the line cut in two is left out.
std::vector<SettingsLine> ReadableLines(std::string_view bytes, ReadResult result) {
  std::vector<SettingsLine> lines = SplitSettingsText(bytes).lines;
  // A last line with no line end in a cut file was cut mid-way: "Width = 1920" cut to "Width = 19"
  // would read 19, so it is dropped and the key reads its default.
  if (result == ReadResult::kTooBig && !lines.empty() && lines.back().end.empty()) lines.pop_back();
  return lines;
}

bool MakeFolder() {
  if (SettingsFolder.empty()) return false;
  std::error_code ec;
  // Errors land in ec; success is judged by whether the folder exists afterwards, so an existing
  // folder counts as made.
  fs::create_directories(PathFromUtf8(SettingsFolder), ec);
  return fs::is_directory(PathFromUtf8(SettingsFolder), ec);
}

bool UsableSide(std::int64_t side) { return side >= 1 && side <= kMaxWindowSide; }

// Says on stderr that the settings named were not saved, and why.
bool SaveRefused(const char* what, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "plodix: %s not saved to %s: %s\n", what, path.c_str(), why.c_str());
  // Always false, so callers can return its result directly.
  return false;
}

// The file's bytes for a rewrite, in *path and *bytes (a new file's when it
// is missing). False, after saying why, when it must not be rewritten: over
// kMaxSettingsFileSize, unreadable, read-only, or a link to something that is
// not a settings file (a link set up wrongly).
bool ReadForRewrite(const char* what, std::string* path, std::string* bytes) {
  // The folder is filled on first use; it stays empty when no config folder is known.
  if (SettingsFolder.empty()) InitSettingsFolder();
  if (SettingsFolder.empty())
    return SaveRefused(what, "Settings.ini", "no settings folder (HOME is not set)");
  *path = SettingsFilePath();
  switch (ReadSettingsBytes(*path, bytes)) {
    case ReadResult::kOk:
      if (IsReadOnlyFile(*path)) return SaveRefused(what, *path, "the file is read-only");
      // Through a symlink the file is rewritten only when its target reads as settings text, so a
      // link to some other text is left alone.
      if (IsSymlink(*path) && !LooksLikeSettingsText(SplitSettingsText(*bytes))) {
        return SaveRefused(what, *path,
                           "it links to " + LinkTarget(*path) + ", which is not a settings file");
      }
      return true;
    case ReadResult::kTooBig:
      return SaveRefused(what, *path, "the file is larger than 1 MiB");
    case ReadResult::kMissing:
      // The file vanished since start-up: a new one with the keys saved.
      if (!MakeFolder()) return SaveRefused(what, *path, "the settings folder cannot be made");
      *bytes = NewIniText({});
      return true;
    case ReadResult::kUnusable:
      // Falls through to the shared refusal after the switch.
      break;
  }
  return SaveRefused(what, *path, "the file cannot be read");
}

// Built from the file defaults for every slot, and used by ReadPadBindings and ResetSettings.
constexpr std::array<std::int32_t, kPadBindingCount> DefaultPadBindings() {
  std::array<std::int32_t, kPadBindingCount> bindings{};
  for (int i = 0; i < kPadBindingCount; ++i)
    bindings[i] = static_cast<std::int32_t>(kPadSettingsKeys[i].defaultValue);
  return bindings;
}

// Puts value into slot action of one player's group of bindings, swapping
// with the player's other action that had it.
template <typename Array, typename Value>
BindResult BindInGroup(Array& bindings, int first, int count, int action, Value value) {
  auto& slot = bindings[static_cast<std::size_t>(first + action)];
  // Rebinding to the same value changes nothing.
  if (slot == value) return BindResult::kUnchanged;
  // Only the player's own group is searched, so both players may hold the same value. Example:
  // group {A, X, Y}, binding action 0 to Y finds Y at slot 2, which takes A, giving {Y, X, A} and
  // kSwapped; binding action 0 to B finds nothing and gives {B, X, Y} and kBound.
  for (int i = first; i < first + count; ++i) {
    if (i != first + action && bindings[static_cast<std::size_t>(i)] == value) {
      bindings[static_cast<std::size_t>(i)] = slot;
      slot = value;
      return BindResult::kSwapped;
    }
  }
  slot = value;
  return BindResult::kBound;
}

}  // namespace


std::string RewriteDisplayKeys(std::string_view bytes, std::int64_t width, std::int64_t height,
                               int fullScreen) {
  // Keys missing from the file are added in this order: Width, Height, FullScreen.
  const IniInteger values[] = {
      {"Width", width}, {"Height", height}, {"FullScreen", fullScreen ? 1 : 0}};
  return SetIniIntegers(bytes, values);
}

Resolution WindowedSize(std::int64_t width, std::int64_t height, Resolution largestDisplay) {
  // A display size of 0 or below means unknown, as LoadSettingsAndOpenWindow passes when the
  // platform cannot tell, and falls back to kLargestWindowWithoutDisplay.
  const Resolution bound = largestDisplay.width >= 1 && largestDisplay.height >= 1
                               ? largestDisplay
                               : kLargestWindowWithoutDisplay;
  // A stored size that does not fit is replaced, not shrunk: 3840x2160 on a 1920x1080 display
  // opens at 1280x720.
  if (width < 1 || height < 1 || width > bound.width || height > bound.height) {
    return {kDefaultWidth, kDefaultHeight};
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

std::string DefaultSettingsFolder() {
  const std::string base = UserConfigFolder();
  // An empty base keeps the folder empty, which callers treat as no folder.
  return base.empty() ? std::string() : base + "Plodix/";
}

void InitSettingsFolder() { SettingsFolder = DefaultSettingsFolder(); }

std::string SettingsFilePath() { return SettingsFolder + "Settings.ini"; }

int RemoveStaleSettingsTemporaries(fs::file_time_type before) {
  if (SettingsFolder.empty()) return 0;
  // The predicate accepts only Settings.ini, and before is passed on to RemoveStaleTemporaries
  // unchanged.
  return RemoveStaleTemporaries(
      SettingsFolder, [](const std::string& file) { return file == "Settings.ini"; }, before);
}

void WriteDefaultSettings() {
  if (!MakeFolder()) {
    std::fprintf(stderr, "plodix: default settings not written to %s: %s\n",
                 SettingsFilePath().c_str(), "the settings folder cannot be made");
    return;
  }
  std::vector<std::string> keyLines;
  // Only kSettingsKeys are written; pad and optional keys stay absent and read their defaults.
  for (const SettingsKey& key : kSettingsKeys)
    keyLines.push_back(IniKeyLine(key.name, key.defaultValue));
  std::string why;
  if (!ReplaceFileAtomically(SettingsFilePath(), NewIniText(keyLines), &why)) {
    std::fprintf(stderr, "plodix: default settings not written to %s: %s\n",
                 SettingsFilePath().c_str(), why.c_str());
  }
}

bool LoadSettingsAndOpenWindow() {
  if (SettingsFolder.empty()) InitSettingsFolder();
  std::vector<SettingsLine> lines;
  if (!SettingsFolder.empty()) {
    const std::string path = SettingsFilePath();
    std::string bytes;
    ReadResult result = ReadSettingsBytes(path, &bytes);
    if (result == ReadResult::kMissing) {
      // Reread after writing; if that fails too, lines stay empty and every key reads its default.
      WriteDefaultSettings();
      result = ReadSettingsBytes(path, &bytes);
    }
    // A cut file is still read, minus its cut last line; an unusable one gives defaults.
    if (result == ReadResult::kOk || result == ReadResult::kTooBig) {
      lines = ReadableLines(bytes, result);
    }
  }

  // Any nonzero value, such as 2 or -1, means full screen.
  const bool fullScreen = ReadIniInteger(lines, "FullScreen", 0) != 0;
  FullScreenAtStart = fullScreen ? 1 : 0;
  // Kept as read, unchecked: WindowedSize checks it only at open, and SaveDisplaySettings compares
  // against it later.
  StoredWidth = ReadIniInteger(lines, "Width", kDefaultWidth);
  StoredHeight = ReadIniInteger(lines, "Height", kDefaultHeight);
  for (int i = 0; i < kKeyBindingCount; ++i) {
    const SettingsKey& key = kSettingsKeys[3 + i];
    KeyBindings[i] = ReadIniInteger(lines, key.name, key.defaultValue);
  }
  Prefs = ReadGameSettings(lines);
  PadBindings = ReadPadBindings(lines);

  Window* window = Plat().window;
  int w = kDefaultWidth, h = kDefaultHeight;
  if (fullScreen) {
    int dw = 0, dh = 0;
    // Full screen ignores the stored size and takes the display's, falling back to 1280x720 when
    // either side is outside 1..kMaxWindowSide.
    if (window->DisplaySize(&dw, &dh) && UsableSide(dw) && UsableSide(dh)) w = dw, h = dh;
  } else {
    int dw = 0, dh = 0;
    // Zero tells WindowedSize that the largest display is unknown.
    if (!window->LargestDisplaySize(&dw, &dh)) dw = dh = 0;
    const Resolution size = WindowedSize(StoredWidth, StoredHeight, {dw, dh});
    w = size.width;
    h = size.height;
  }
  return window->Open("Plodix", w, h, fullScreen);
}

std::string HandlingName(int handling) {
  if (handling == 0) return "Designed";
  if (handling == 1) return "Modern";
  // Any other value is shown as its number.
  return std::to_string(handling);
}

int ResolutionIndexOf(std::int64_t width) {
  // Matches on width alone, from index 1 upward; 0 means no match, and entry 0 is never returned
  // as one.
  for (int i = 1; i < static_cast<int>(ResolutionTable.size()); ++i) {
    if (ResolutionTable[i].width == width) return i;
  }
  return 0;
}

bool SaveDisplaySettings(int resolutionIndex, int fullScreen) {
  if (resolutionIndex < 0 || resolutionIndex >= static_cast<int>(ResolutionTable.size()))
    return false;
  const Resolution& size = ResolutionTable[static_cast<std::size_t>(resolutionIndex)];
  const int fullScreenValue = fullScreen ? 1 : 0;

  constexpr const char* kWhat = "display settings";
  std::string path, bytes;
  if (!ReadForRewrite(kWhat, &path, &bytes)) return false;
  std::string why;
  if (!ReplaceFileAtomically(
          path, RewriteDisplayKeys(bytes, size.width, size.height, fullScreenValue), &why)) {
    return SaveRefused(kWhat, path, why);
  }

  // Where full screen takes effect at once (the browser), only a new size
  // waits for a restart.
  const bool fullScreenWaits = !kFullScreenAtOnce && fullScreenValue != FullScreenAtStart;
  // StoredWidth still holds what was read at start, so this asks whether the saved size differs
  // from the one in force. RestartNeeded is only ever set here, and stays set until ResetSettings.
  if (fullScreenWaits || resolutionIndex != ResolutionIndexOf(StoredWidth)) {
    RestartNeeded = 1;
  }
  return true;
}

bool SaveGameSettings() {
  constexpr const char* kWhat = "game settings";
  std::string path, bytes;
  if (!ReadForRewrite(kWhat, &path, &bytes)) return false;
  // No cut line to drop: ReadForRewrite refuses a file over the bound.
  const std::vector<SettingsLine> lines = SplitSettingsText(bytes).lines;

  // The keys whose value in force differs from the file's (or, when missing,
  // from the default the game would read).
  std::vector<IniInteger> changed;
  // Writes a key only when its value differs from what the file yields, so a key absent from the
  // file whose value stays at the default stays absent.
  auto note = [&](const char* name, std::int64_t defaultValue, std::int64_t value) {
    if (ReadIniInteger(lines, name, defaultValue) != value) changed.push_back({name, value});
  };
  for (int i = 0; i < kKeyBindingCount; ++i) {
    const SettingsKey& key = kSettingsKeys[3 + i];
    note(key.name, key.defaultValue, KeyBindings[i]);
  }
  const auto filePads = ReadPadBindings(lines);
  for (int i = 0; i < kPadBindingCount; ++i) {
    // A file value that reads as the default because it is no button is
    // left as it is while the binding stays at the default.
    if (filePads[i] != PadBindings[i]) changed.push_back({kPadSettingsKeys[i].name, PadBindings[i]});
  }
  for (const OptionalSettingsKey& key : kOptionalSettingsKeys) {
    // key.field is a pointer to a GameSettings member, so one loop covers every optional key.
    note(key.name, key.defaultValue, Prefs.*key.field);
  }
  // Nothing differs, so the file is not rewritten at all.
  if (changed.empty()) return true;

  std::string why;
  if (!ReplaceFileAtomically(path, SetIniIntegers(bytes, changed), &why)) {
    return SaveRefused(kWhat, path, why);
  }
  return true;
}

bool IsBindablePadButton(std::int64_t button) {
  // A value outside the 32-bit range equals none of the buttons, so the narrowing cast in callers
  // only ever sees one of the eight.
  return std::find(kBindablePadButtons.begin(), kBindablePadButtons.end(), button) !=
         kBindablePadButtons.end();
}

std::array<std::int32_t, kPadBindingCount> ReadPadBindings(const std::vector<SettingsLine>& lines) {
  std::array<std::int32_t, kPadBindingCount> bindings = DefaultPadBindings();
  for (int i = 0; i < kPadBindingCount; ++i) {
    // A missing key or a value that is no bindable button keeps the slot's default; duplicates
    // within a player are taken as read.
    const std::int64_t value = ReadIniInteger(lines, kPadSettingsKeys[i].name, bindings[i]);
    if (IsBindablePadButton(value)) bindings[i] = static_cast<std::int32_t>(value);
  }
  return bindings;
}

BindResult BindKey(int player, int action, std::int64_t code) {
  // kP2Up is where player 2's actions begin, so it is also the number of actions per player.
  if (player < 0 || player > 1 || action < 0 || action >= kP2Up) return BindResult::kRefused;
  // Escape cannot be bound, and codes outside 1..255 are refused.
  if (code < 1 || code > 255 || code == kKeyEscape) return BindResult::kRefused;
  return BindInGroup(KeyBindings, player * kP2Up, kP2Up, action, code);
}

BindResult BindPadButton(int player, int action, std::int64_t button) {
  if (player < 0 || player > 1 || action < 0 || action >= kPadActionsPerPlayer)
    return BindResult::kRefused;
  if (!IsBindablePadButton(button)) return BindResult::kRefused;
  return BindInGroup(PadBindings, player * kPadActionsPerPlayer, kPadActionsPerPlayer, action,
                     static_cast<std::int32_t>(button));
}

GameSettings ReadGameSettings(const std::vector<SettingsLine>& lines) {
  GameSettings settings;
  for (const OptionalSettingsKey& key : kOptionalSettingsKeys) {
    const std::int64_t value = ReadIniInteger(lines, key.name, key.defaultValue);
    // An out-of-range value is pulled to the nearer bound rather than replaced by the default.
    settings.*key.field = static_cast<int>(std::clamp<std::int64_t>(value, key.minValue, key.maxValue));
  }
  return settings;
}

void ResetSettings() {
  Prefs = GameSettings{};
  // Cleared, so the next load or save works out the folder again.
  SettingsFolder.clear();
  KeyBindings = DefaultBindings();
  PadBindings = DefaultPadBindings();
  StoredWidth = kDefaultWidth;
  StoredHeight = kDefaultHeight;
  FullScreenAtStart = 0;
  RestartNeeded = 0;
}

}  // namespace plodix
