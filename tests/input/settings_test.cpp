/*
 * Checks loading, window opening and saving of the settings against real temporary folders on
 * disk. SetUp points SettingsFolder at a "Plodix/" subfolder of a fresh mkdtemp folder, and that
 * subfolder does not exist yet. Each case writes Settings.ini bytes, calls
 * LoadSettingsAndOpenWindow, and then checks the globals it fills (StoredWidth, KeyBindings,
 * PadBindings, Prefs, RestartNeeded) and the fake window. Save cases must load first, then call
 * SaveDisplaySettings or SaveGameSettings, and then compare the file's exact bytes, the folder
 * listing and any "not saved" message captured from stderr. Looping tests call ResetSettings and
 * set SettingsFolder again for every case.
 */
#include "input/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "input/actions.h"
#include "support/fake_platform.h"
#include "support/utf16_text.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The UTF-8 byte order mark, which begins the file a first run writes.
const std::string kBom = "\xEF\xBB\xBF";

// Every test gets a fresh temporary folder whose "Plodix/" subfolder is the
// settings folder (not created yet), fake services and clean input globals.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInput();
    // mkdtemp needs a writable array ending in XXXXXX, and it replaces those six letters in place
    // with the name of the folder it creates.
    char pattern[] = "/tmp/plodix-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Ends in a slash so that Path() only has to append the file name.
    SettingsFolder = root_ + "/Plodix/";
  }
  void TearDown() override {
    ResetInput();
    std::error_code ec;
    // Uses the error_code overload so that teardown never throws, even when a case left a folder
    // or permission that cannot be removed.
    fs::remove_all(root_, ec);
  }

  std::string Path() const { return SettingsFolder + "Settings.ini"; }
  void WriteFile(const std::string& bytes) {
    fs::create_directories(SettingsFolder);
    // Binary mode writes "\r\n" and any non-text bytes exactly as given, which the byte-for-byte
    // comparisons need.
    std::ofstream(Path(), std::ios::binary) << bytes;
  }
  std::string ReadFile() const { return ReadFileAt(Path()); }
  static std::string ReadFileAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the settings folder (a temporary file left behind shows).
  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    std::error_code ec;
    // With the error_code overload, a settings folder that was never created gives an empty set
    // instead of throwing.
    for (const auto& entry : fs::directory_iterator(SettingsFolder, ec)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  FakePlatform platform_;
  std::string root_;
};

// The exact bytes a first run writes: the mark, an empty line, the three display keys, then the
// fourteen key bindings. No pad or optional keys appear in it.
const std::string kFirstRunFile = kBom +
                                  "\r\n"
                                  "Width = 1280\r\nHeight = 720\r\nFullScreen = 0\r\n"
                                  "P1Up = 24\r\nP1Down = 38\r\nP1Left = 37\r\nP1Right = 39\r\n"
                                  "P1RotateCW = 17\r\nP1RotateACW = 16\r\nP1Hold = 57\r\n"
                                  "P2Up = 200\r\nP2Down = 208\r\nP2Left = 203\r\nP2Right = 205\r\n"
                                  "P2RotateCW = 72\r\nP2RotateACW = 71\r\nP2Hold = 73\r\n";

TEST_F(SettingsTest, FirstRunCreatesFolderAndDefaultsFileAndOpensDefaultWindow) {
  LoadSettingsAndOpenWindow();
  EXPECT_EQ(ReadFile(), kFirstRunFile);
  EXPECT_TRUE(platform_.window.opened);
  EXPECT_EQ(platform_.window.title, "Plodix");
  EXPECT_EQ(platform_.window.width, 1280);
  EXPECT_EQ(platform_.window.height, 720);
  EXPECT_FALSE(platform_.window.fullScreen);
  EXPECT_EQ(StoredWidth, 1280);
  EXPECT_EQ(StoredHeight, 720);
  EXPECT_EQ(FullScreenAtStart, 0);
  // The fourteen bindings in file order: player 1's seven (P1Up to P1Hold), then player 2's seven.
  const std::array<std::int64_t, kKeyBindingCount> defaults = {24,  38,  37,  39,  17, 16, 57,
                                                               200, 208, 203, 205, 72, 71, 73};
  EXPECT_EQ(KeyBindings, defaults);
  EXPECT_EQ(FolderEntries(), std::set<std::string>{"Settings.ini"});

  // Reading alone never rewrites the file.
  WriteFile(kBom + "\r\n; note\r\nwidth=1000\r\n");
  LoadSettingsAndOpenWindow();
  EXPECT_EQ(ReadFile(), kBom + "\r\n; note\r\nwidth=1000\r\n");
}

// One file, one key, the value read.
struct ReadCase {
  const char* name;
  std::string file;
  const char* key;  // Width, Height, FullScreen or a binding name
  std::int64_t expected;
};

// Looks a key name up in each table in turn. Binding names start at entry 3 of kSettingsKeys, so
// binding i is entry 3 + i. Optional keys are read through their pointer to a Prefs member.
std::int64_t ValueOf(const char* key) {
  const std::string k = key;
  if (k == "Width") return StoredWidth;
  if (k == "Height") return StoredHeight;
  if (k == "FullScreen") return FullScreenAtStart;
  for (int i = 0; i < kKeyBindingCount; ++i) {
    if (k == kSettingsKeys[3 + i].name) return KeyBindings[i];
  }
  for (int i = 0; i < kPadBindingCount; ++i) {
    if (k == kPadSettingsKeys[i].name) return PadBindings[i];
  }
  for (const OptionalSettingsKey& key : kOptionalSettingsKeys) {
    if (k == key.name) return Prefs.*key.field;
  }
  // ADD_FAILURE fails the test without leaving the helper, so -1 is still returned and the case's
  // comparison also fails.
  ADD_FAILURE() << "unknown key " << k;
  return -1;
}

// Worked rules taken from the cases: 99999999999999999999 saturates to the int64 maximum, "12px"
// reads 12 and "0x10" reads 0. FullScreen = -3 reads 1. A pad value of 3 names no button, so it
// falls back to the default 32768. EffectsVolume 500 clamps to 100, and "fast" reads 0 before the
// clamp. Keys after the first [section] line are not read.
TEST_F(SettingsTest, ReadingRules) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const ReadCase cases[] = {
      {"plain", kBom + "\r\nWidth = 1000\r\n", "Width", 1000},
      {"key in another case", kBom + "\r\nwIDTH = 1000\r\n", "Width", 1000},
      {"blanks and tabs", " \t Width\t =\t 1000 \r\n", "Width", 1000},
      {"no blanks, LF only", "Height=600\nWidth=800\n", "Height", 600},
      {"no line end at the end", "Width = 640", "Width", 640},
      {"letters read 0", "Width = abc\r\n", "Width", 0},
      {"empty value reads 0", "Width =\r\n", "Width", 0},
      {"digits then letters", "Width = 12px\r\n", "Width", 12},
      {"negative", "Width = -42\r\n", "Width", -42},
      {"plus sign", "Width = +42\r\n", "Width", 42},
      {"hex is not a number", "Width = 0x10\r\n", "Width", 0},
      {"largest", "Width = 9223372036854775807\r\n", "Width", kMax},
      {"smallest", "Width = -9223372036854775808\r\n", "Width", kMin},
      {"too large stops at the end", "Width = 99999999999999999999\r\n", "Width", kMax},
      {"too small stops at the end", "Width = -99999999999999999999\r\n", "Width", kMin},
      {"first match wins", "Width = 5\r\nWidth = 7\r\n", "Width", 5},
      {"comment skipped", "; Width = 5\r\n  ;Width = 6\r\nWidth = 7\r\n", "Width", 7},
      {"missing key takes default", "Width = 5\r\n", "Height", 720},
      {"nothing after a section", "[Display]\r\nWidth = 5\r\n", "Width", 1280},
      {"keys before a section", "Height = 9\r\n[S]\r\nHeight = 5\r\n", "Height", 9},
      {"line without equals ignored", "Width 5\r\nWidth = 6\r\n", "Width", 6},
      {"latin-1 without mark", "; caf\xE9\r\nWidth = 800\r\n", "Width", 800},
      {"Windows-1252 punctuation", "; \x80 \x93mine\x94\r\nP1Up = 30\r\n", "P1Up", 30},
      {"lone CR line ends", "; mine\rWidth = 800\rP1Hold = 30\r", "P1Hold", 30},
      {"mixed line ends", "Width = 1\rHeight = 2\nP1Up = 3\r\nP1Down = 4", "P1Down", 4},
      {"CR CR LF is two line ends", "P1Up = 3\r\r\nP1Down = 4\r\n", "P1Down", 4},
      {"UTF-16 LE", Utf16(u"; caf\u00E9\r\nP2Hold = 30\r\n", false), "P2Hold", 30},
      {"UTF-16 BE", Utf16(u"; \u20AC\rp2hold=31", true), "P2Hold", 31},
      {"UTF-16 odd last byte", Utf16(u"P1Up = 9\r\n", false) + "7", "P1Up", 9},
      {"full screen non-zero", "FullScreen = -3\r\n", "FullScreen", 1},
      {"binding", "P1Up = 300\r\n", "P1Up", 300},
      {"binding default", "P1Up = 30\r\n", "P2Hold", 73},
      {"binding after comment", "; keys\r\np2rotateacw = 1\r\n", "P2RotateACW", 1},
      {"empty file", "", "P1Hold", 57},
      {"binary", "\x00\xFF\xFE\x01=\x02\r\n\x80Width\x00= 5\r\n"s, "Width", 1280},
      {"player setting by hand", "MusicVolume = 40\r\n", "MusicVolume", 40},
      {"player setting missing", "Width = 5\r\n", "RepeatDelay", 300},
      {"volume above range clamped", "EffectsVolume = 500\r\n", "EffectsVolume", 100},
      {"delay below range clamped", "RepeatDelay = -5\r\n", "RepeatDelay", 0},
      {"interval above range clamped", "RepeatInterval = 9999999999999\r\n", "RepeatInterval", 500},
      {"handling 7 is modern", "Handling = 7\r\n", "Handling", 1},
      {"letters read 0 then clamp", "RepeatInterval = fast\r\n", "RepeatInterval", 0},
      {"pad button by hand", "P2PadHold = 8192\r\n", "P2PadHold", 8192},
      {"pad default", "P2PadHold = 8192\r\n", "P1PadRotateCW", 4096},
      {"pad value no button", "P1PadHold = 3\r\n", "P1PadHold", 32768},
      {"pad d-pad not bindable", "P1PadRotateACW = 1\r\n", "P1PadRotateACW", 16384},
      {"pad Start not bindable", "P1PadRotateACW = 16\r\n", "P1PadRotateACW", 16384},
      {"NUL in value stops the number",
       "Width = 1\x00"
       "2\r\n"s,
       "Width", 1},
  };
  // Each case starts from reset settings and a fresh file, so a value read in one case cannot leak
  // into the next.
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    // SettingsFolder is set again after ResetSettings, so every case reads this test's folder.
    SettingsFolder = root_ + "/Plodix/";
    WriteFile(c.file);
    LoadSettingsAndOpenWindow();
    EXPECT_EQ(ValueOf(c.key), c.expected);
    // Loading alone must leave the file byte for byte as written, whatever it held.
    EXPECT_EQ(ReadFile(), c.file);  // reading never rewrites
  }
}

struct WindowCase {
  const char* name;
  std::string file;
  int width, height;
  bool fullScreen;
  std::int64_t storedWidth, storedHeight;
};

// When the stored size is unusable, the window opens at 1280 x 720, but StoredWidth and
// StoredHeight keep the values read. For example, 4294968576 stays 4294968576 even though it is
// beyond int. The full screen case opens at 1920 x 1080, the fake display's size.
TEST_F(SettingsTest, WindowFromStoredSize) {
  const WindowCase cases[] = {
      {"stored size", "Width = 1000\r\n", 1000, 720, false, 1000, 720},
      {"full screen covers the display", "FullScreen = 1\r\nWidth = 800\r\nHeight = 600\r\n", 1920,
       1080, true, 800, 600},
      {"zero width opens the default", "Width = 0\r\nHeight = 600\r\n", 1280, 720, false, 0, 600},
      {"negative height", "Height = -1\r\n", 1280, 720, false, 1280, -1},
      {"too big", "Width = 100000\r\n", 1280, 720, false, 100000, 720},
      {"beyond int", "Width = 4294968576\r\n", 1280, 720, false, 4294968576, 720},
      {"letters", "Width = big\r\nHeight = 800\r\n", 1280, 720, false, 0, 800},
      {"small but usable", "Width = 320\r\nHeight = 200\r\n", 320, 200, false, 320, 200},
      {"the display's size", "Width = 1920\r\nHeight = 1080\r\n", 1920, 1080, false, 1920, 1080},
      {"wider than the display", "Width = 1921\r\nHeight = 600\r\n", 1280, 720, false, 1921, 600},
      {"huge", "Width = 16384\r\nHeight = 16384\r\n", 1280, 720, false, 16384, 16384},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    SettingsFolder = root_ + "/Plodix/";
    platform_.window = FakeWindow{};
    WriteFile(c.file);
    LoadSettingsAndOpenWindow();
    EXPECT_TRUE(platform_.window.opened);
    EXPECT_EQ(platform_.window.width, c.width);
    EXPECT_EQ(platform_.window.height, c.height);
    EXPECT_EQ(platform_.window.fullScreen, c.fullScreen);
    EXPECT_EQ(StoredWidth, c.storedWidth);
    EXPECT_EQ(StoredHeight, c.storedHeight);
  }
}

// A size opens as given only if both sides are positive and within the display. When the display
// is unknown (0 x 0), the limit the cases show is 7680 x 4320. So 3841 x 2160 on a 3840 x 2160
// display gives 1280 x 720, and 7681 x 4320 with an unknown display does too.
TEST(WindowedSize, ASizeBeyondTheLargestDisplayOpensTheDefault) {
  struct Case {
    std::int64_t width, height;
    Resolution display;  // 0 x 0: unknown
    int expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {1000, 600, {1920, 1080}, 1000, 600},
      {3840, 2160, {3840, 2160}, 3840, 2160},
      {3841, 2160, {3840, 2160}, 1280, 720},
      {2000, 2161, {3840, 2160}, 1280, 720},
      {16384, 16384, {3840, 2160}, 1280, 720},
      {16384, 16384, {0, 0}, 1280, 720},
      {7680, 4320, {0, 0}, 7680, 4320},
      {7681, 4320, {0, 0}, 1280, 720},
      {7680, 4321, {0, 0}, 1280, 720},
      {0, 600, {1920, 1080}, 1280, 720},
      {800, -1, {0, 0}, 1280, 720},
  };
  for (const Case& c : cases) {
    const Resolution size = WindowedSize(c.width, c.height, c.display);
    EXPECT_EQ(size.width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(size.height, c.expectedHeight) << c.width << "x" << c.height;
  }
}

// Bytes in, bytes out: every line the rewrite does not change comes out byte
// for byte, line end included; a file that must not be replaced comes out
// untouched, and the save says so.
TEST_F(SettingsTest, RewriteKeepsEveryOtherLineByteForByte) {
  // How the file at Path() is prepared before the save.
  enum class Setup {
    kPlain,
    kReadOnly,       // the player took the write permission away
    kLinkToOther,    // Settings.ini links to a file elsewhere
    kOldTempLink,    // a link at Settings.ini.tmp to a file elsewhere
    kOldTempFolder,  // a folder at Settings.ini.tmp
  };
  struct Case {
    const char* name;
    std::string before;
    int index, fullScreen;
    std::string after;
    Setup setup = Setup::kPlain;
  };
  // Text with no settings keys in it. Behind a link, it must not be replaced.
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000::/home/user:/bin/sh\n";
  const Case cases[] = {
      {"values replaced in place, missing keys appended",
       kBom + "\r\n; my screen\r\n  width=1000\r\nFoo = bar\r\nP1Up = 30\r\n", 1, 1,
       kBom + "\r\n; my screen\r\n  width = 1366\r\nFoo = bar\r\nP1Up = 30\r\nHeight = "
              "768\r\nFullScreen = 1\r\n"},
      {"first-run file", kFirstRunFile, 3, 0,
       kBom + "\r\nWidth = 1920\r\nHeight = 1080\r\nFullScreen = 0\r\n" +
           kFirstRunFile.substr(kFirstRunFile.find("P1Up"))},
      {"read-only file untouched", "; mine\r\nWidth = 1366\r\n", 2, 1, "; mine\r\nWidth = 1366\r\n",
       Setup::kReadOnly},
      {"link to a file that is not settings text untouched", passwd, 1, 1, passwd,
       Setup::kLinkToOther},
      {"link to settings text rewritten", "; dotfiles\nWidth = 1000\n", 1, 0,
       "; dotfiles\nWidth = 1366\nHeight = 768\nFullScreen = 0\n", Setup::kLinkToOther},
      {"a link at the old temporary name is not followed", "Width = 1\r\n", 0, 0,
       "Width = 1280\r\nHeight = 720\r\nFullScreen = 0\r\n", Setup::kOldTempLink},
      {"a folder at the old temporary name is no obstacle", "Width = 1\r\n", 0, 0,
       "Width = 1280\r\nHeight = 720\r\nFullScreen = 0\r\n", Setup::kOldTempFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    // The root is recreated for each case, so links, folders and permissions left by the previous
    // case are gone.
    fs::remove_all(root_);
    fs::create_directories(root_);
    SettingsFolder = root_ + "/Plodix/";
    const std::string elsewhere = root_ + "/elsewhere";
    const std::string oldTemp = Path() + ".tmp";
    // The file whose bytes are checked. In the link case it is the link's target, not the link.
    std::string file = Path();  // where the settings text is
    std::set<std::string> entries = {"Settings.ini"};
    switch (c.setup) {
      case Setup::kPlain:
        WriteFile(c.before);
        break;
      case Setup::kReadOnly:
        WriteFile(c.before);
        // The file is read-only, so the save must refuse and leave it alone instead of replacing
        // it.
        fs::permissions(Path(), fs::perms::owner_read | fs::perms::group_read);
        break;
      case Setup::kLinkToOther:
        file = elsewhere;
        std::ofstream(elsewhere, std::ios::binary) << c.before;
        fs::create_directories(SettingsFolder);
        // Settings.ini becomes a link to the file elsewhere. Only settings text behind it may be
        // rewritten, and the link must stay.
        fs::create_symlink(elsewhere, Path());
        break;
      case Setup::kOldTempLink:
        WriteFile(c.before);
        std::ofstream(elsewhere, std::ios::binary) << "not mine\n";
        fs::create_symlink(elsewhere, oldTemp);
        entries.insert("Settings.ini.tmp");
        break;
      case Setup::kOldTempFolder:
        WriteFile(c.before);
        fs::create_directories(oldTemp);
        entries.insert("Settings.ini.tmp");
        break;
    }
    // Taken before the save, so the check below shows that a rewrite keeps the file's permissions.
    const fs::perms perms = fs::status(file).permissions();
    LoadSettingsAndOpenWindow();
    ::testing::internal::CaptureStderr();
    const bool saved = SaveDisplaySettings(c.index, c.fullScreen);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFileAt(file), c.after);
    // A save reports success exactly when the bytes change. In every untouched case it reports
    // failure, says "not saved" on stderr and leaves RestartNeeded at 0.
    EXPECT_EQ(saved, c.before != c.after);
    if (saved) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find("not saved"), std::string::npos) << said;
      EXPECT_EQ(RestartNeeded, 0);
    }
    EXPECT_EQ(fs::status(file).permissions(), perms);
    // Matches the folder listing before the save: a stray Settings.ini.tmp would show up here,
    // while a link or folder already at that name stays.
    EXPECT_EQ(FolderEntries(), entries);  // no temporary file left behind
    EXPECT_EQ(fs::is_symlink(Path()), c.setup == Setup::kLinkToOther);
    if (c.setup == Setup::kOldTempLink) {
      // The link at the old temporary name is not written through; its target keeps its own text.
      EXPECT_EQ(ReadFileAt(elsewhere), "not mine\n");
    }
    if (c.setup == Setup::kOldTempFolder) {
      EXPECT_TRUE(fs::is_directory(oldTemp));
    }
  }
}

// RestartNeeded is set when the saved choice differs from what was loaded, and a later save never
// clears it. In "other size", width 1000 maps to entry 0, saving entry 1 (1366) sets it, and
// saving entry 0 afterwards leaves it at 1. Entries 4 and -1 are refused.
TEST_F(SettingsTest, RestartNeededOnlyWhenTheChoiceDiffersAndStaysSet) {
  struct Step {
    int index, fullScreen;
    bool saved;
    int restartAfter;
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"unlisted width is entry 0", "Width = 1000\r\n", {{0, 0, true, 0}}},
      {"other size", "Width = 1000\r\n", {{1, 0, true, 1}, {0, 0, true, 1}}},
      {"full screen toggled",
       "Width = 1366\r\nFullScreen = 1\r\n",
       {{1, 1, true, 0}, {1, 0, true, 1}}},
      {"unknown entry is ignored", "Width = 1280\r\n", {{4, 0, false, 0}, {-1, 0, false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    SettingsFolder = root_ + "/Plodix/";
    WriteFile(c.file);
    LoadSettingsAndOpenWindow();
    for (const Step& s : c.steps) {
      EXPECT_EQ(SaveDisplaySettings(s.index, s.fullScreen), s.saved) << "index " << s.index;
      EXPECT_EQ(RestartNeeded, s.restartAfter) << "index " << s.index;
    }
  }
  ResetSettings();
  SettingsFolder = root_ + "/Plodix/";
  WriteFile("Width = 1280\r\n");
  // Entry 7 is outside the table: the save fails and the file keeps its bytes.
  EXPECT_FALSE(SaveDisplaySettings(7, 1));
  EXPECT_EQ(ReadFile(), "Width = 1280\r\n");  // an unknown entry writes nothing
}

// Only the width decides. The table widths 1280, 1366, 1680 and 1920 give entries 0 to 3, and
// every other width, including 0 and negative ones, gives entry 0.
TEST(ResolutionIndexOf, ByWidthOnly) {
  const std::pair<std::int64_t, int> cases[] = {{1280, 0}, {1366, 1}, {1680, 2}, {1920, 3},
                                                {1000, 0}, {0, 0},    {-1366, 0}};
  for (const auto& [width, index] : cases) EXPECT_EQ(ResolutionIndexOf(width), index) << width;
}

// The folder is removed after loading, so the save has to create both the folder and the file. The
// file holds only the mark, an empty line and the three display keys. RestartNeeded becomes 1
// because 1680 differs from the loaded 1280.
TEST_F(SettingsTest, VanishedFileIsRecreatedWithTheDisplayKeysOnly) {
  LoadSettingsAndOpenWindow();
  fs::remove_all(SettingsFolder);
  EXPECT_TRUE(SaveDisplaySettings(2, 0));
  EXPECT_EQ(ReadFile(), kBom + "\r\nWidth = 1680\r\nHeight = 1050\r\nFullScreen = 0\r\n");
  EXPECT_EQ(RestartNeeded, 1);
}

// The old file is over 2000 bytes, so writing the new text stops at the 1000-byte limit partway
// through.
TEST_F(SettingsTest, FailedRewriteLeavesTheOldFileIntactAndSetsNoNotice) {
  const std::string old =
      kBom + "\r\n; " + std::string(2000, '-') + "\r\nWidth = 1366\r\nP1Up = 30\r\n";
  WriteFile(old);
  LoadSettingsAndOpenWindow();
  // Writing the new text fails half-way: no file may grow past 1000 bytes
  // (root may write anywhere, so permissions cannot make it fail). The
  // message on stderr still fits.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
  // process.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ::testing::internal::CaptureStderr();
  const bool ok = SaveDisplaySettings(3, 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Limit and handler are restored before any check, so a failing EXPECT does not leave the
  // process unable to write files.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(said.find("not saved"), std::string::npos) << said;
  EXPECT_EQ(ReadFile(), old);
  // Besides the old file being kept, no partly written temporary file may remain in the folder.
  EXPECT_EQ(FolderEntries(), std::set<std::string>{"Settings.ini"});
  EXPECT_EQ(RestartNeeded, 0);
}

// Leaving the game-settings page writes only the keys whose value in force
// differs from the file's, adding a missing key only when it is not at its
// default; a file with nothing to change is not even rewritten.
TEST_F(SettingsTest, GameSettingsSaveWritesOnlyChangedKeys) {
  struct Case {
    const char* name;
    std::string before;
    std::function<void()> change;
    std::string after;
  };
  const std::string handMade = "; mine\nMusicVolume = 040\nEffectsVolume = 500\n[Other]\nX = 1\n";
  const Case cases[] = {
      {"nothing changed", kFirstRunFile, [] {}, kFirstRunFile},
      {"changed then changed back", kFirstRunFile,
       [] {
         // The value in force at save time counts, not the changes on the way: 10 and then 100
         // again writes nothing.
         Prefs.musicVolume = 10;
         Prefs.musicVolume = 100;
         ASSERT_EQ(BindKey(0, 0, 30), BindResult::kBound);
         ASSERT_EQ(BindKey(0, 0, 24), BindResult::kBound);
       },
       kFirstRunFile},
      {"a key, a pad button and two settings", kFirstRunFile,
       [] {
         ASSERT_EQ(BindKey(0, 2, 30), BindResult::kBound);
         ASSERT_EQ(BindPadButton(1, 2, kPadB), BindResult::kBound);
         Prefs.musicVolume = 40;
         // The changed values are appended after the last line in this order: the pad binding
         // (8192), MusicVolume and Handling. P1Left is changed where it stands.
         Prefs.handling = 1;
       },
       kBom + "\r\nWidth = 1280\r\nHeight = 720\r\nFullScreen = 0\r\n"
              "P1Up = 24\r\nP1Down = 38\r\nP1Left = 30\r\nP1Right = 39\r\n"
              "P1RotateCW = 17\r\nP1RotateACW = 16\r\nP1Hold = 57\r\n"
              "P2Up = 200\r\nP2Down = 208\r\nP2Left = 203\r\nP2Right = 205\r\n"
              "P2RotateCW = 72\r\nP2RotateACW = 71\r\nP2Hold = 73\r\n"
              "P2PadHold = 8192\r\nMusicVolume = 40\r\nHandling = 1\r\n"},
      // A key set by hand stays, back at its default when the player puts it
      // there; a clamped value is written as the value in force; a hand-made
      // spelling of an unchanged value is kept.
      {"hand-made file", handMade, [] { Prefs.musicVolume = 40; },
       "; mine\nMusicVolume = 040\nEffectsVolume = 100\n[Other]\nX = 1\n"},
      {"hand-set key back to its default", handMade, [] { Prefs.musicVolume = 100; },
       "; mine\nMusicVolume = 100\nEffectsVolume = 100\n[Other]\nX = 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    SettingsFolder = root_ + "/Plodix/";
    WriteFile(c.before);
    LoadSettingsAndOpenWindow();
    struct stat before;
    // The inode is recorded so that an unchanged file can be told apart from one replaced by an
    // identical copy.
    ASSERT_EQ(stat(Path().c_str(), &before), 0);
    c.change();
    EXPECT_TRUE(SaveGameSettings());
    EXPECT_EQ(ReadFile(), c.after);
    struct stat after;
    ASSERT_EQ(stat(Path().c_str(), &after), 0);
    // An unchanged file is the same file, never replaced.
    if (c.after == c.before) {
      // The same inode shows the save neither replaced nor rewrote the file when nothing differed.
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(FolderEntries(), std::set<std::string>{"Settings.ini"});

    // What was saved is what the next start reads.
    const auto keys = KeyBindings;
    const auto pads = PadBindings;
    const GameSettings prefs = Prefs;
    ResetSettings();
    SettingsFolder = root_ + "/Plodix/";
    LoadSettingsAndOpenWindow();
    EXPECT_EQ(KeyBindings, keys);
    EXPECT_EQ(PadBindings, pads);
    for (const OptionalSettingsKey& key : kOptionalSettingsKeys) {
      EXPECT_EQ(Prefs.*key.field, prefs.*key.field) << key.name;
    }
  }
}

TEST_F(SettingsTest, GameSettingsSaveRefusesWhatDisplaySaveRefuses) {
  WriteFile(kFirstRunFile);
  LoadSettingsAndOpenWindow();
  // With only owner read permission, the save has to refuse, as SaveDisplaySettings does for a
  // read-only file.
  fs::permissions(Path(), fs::perms::owner_read);
  Prefs.effectsVolume = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveGameSettings());
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The message names the game settings and gives read-only as the reason.
  EXPECT_NE(said.find("game settings not saved"), std::string::npos) << said;
  EXPECT_NE(said.find("read-only"), std::string::npos) << said;
  EXPECT_EQ(ReadFile(), kFirstRunFile);
}

TEST_F(SettingsTest, RewriteKeepsALinkedFileLinkedAndItsPermissions) {
  const std::string target = root_ + "/dotfiles/Settings.ini";
  fs::create_directories(root_ + "/dotfiles");
  std::ofstream(target, std::ios::binary) << "Width = 1000\r\n";
  // Permissions 0600 set on the target; after the rewrite they must be the same and the link still
  // a link.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(SettingsFolder);
  fs::create_symlink(target, Path());
  LoadSettingsAndOpenWindow();
  EXPECT_EQ(StoredWidth, 1000);
  EXPECT_TRUE(SaveDisplaySettings(1, 0));
  EXPECT_TRUE(fs::is_symlink(Path()));
  EXPECT_EQ(ReadFile(), "Width = 1366\r\nHeight = 768\r\nFullScreen = 0\r\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Files above the size bound are still read up to it, but never replaced. A settings path that is
// a folder, or one that cannot be created, leaves all defaults in force.
TEST_F(SettingsTest, UnusableFilesAndFoldersFallBackToDefaultsAndKeepTheFile) {
  // A 1.1 MB file: the keys in its first MiB are read, the line cut by the
  // bound and everything after it are not, and the file is never replaced.
  std::string huge = "Width = 1000\r\nP1Up = 1\r\n";
  while (huge.size() < static_cast<std::size_t>(kMaxSettingsFileSize) - 12) {
    huge += "; a long comment line of the player's own\r\n";
  }
  // Padding with ';' keeps the last padded line a comment. The following "\r\n" plus "P1Left=777"
  // is 12 bytes, so the bound falls right after "777" and that cut line is not read: P1Left stays
  // 37.
  huge.resize(static_cast<std::size_t>(kMaxSettingsFileSize) - 12, ';');
  huge += "\r\nP1Left=777777\r\n";  // the bound falls after "P1Left=777"
  while (huge.size() < 1100000) huge += "; more\r\n";
  // Lies past the bound, so P1Down stays at its default 38.
  huge += "P1Down = 5\r\n";
  WriteFile(huge);
  LoadSettingsAndOpenWindow();
  EXPECT_EQ(StoredWidth, 1000);
  EXPECT_EQ(KeyBindings[kP1Up], 1);
  EXPECT_EQ(KeyBindings[kP1Left], 37);
  EXPECT_EQ(KeyBindings[kP1Down], 38);
  EXPECT_EQ(platform_.window.width, 1000);
  ::testing::internal::CaptureStderr();
  // The save is refused for the oversized file and the message gives the 1 MiB bound as the
  // reason.
  EXPECT_FALSE(SaveDisplaySettings(1, 0));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("larger than 1 MiB"), std::string::npos);
  EXPECT_EQ(ReadFile(), huge);
  EXPECT_EQ(RestartNeeded, 0);

  // The settings file is a folder.
  ResetSettings();
  SettingsFolder = root_ + "/Plodix/";
  fs::remove(Path());
  // A folder now sits where the settings file should be: loading uses the defaults and saving
  // fails without removing the folder.
  fs::create_directories(Path());
  platform_.window = FakeWindow{};
  LoadSettingsAndOpenWindow();
  EXPECT_EQ(platform_.window.width, 1280);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveDisplaySettings(1, 0));
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_directory(Path()));

  // The settings folder cannot be created: its path is a file.
  ResetSettings();
  std::ofstream(root_ + "/blocker") << "x";
  // The settings folder would lie under a regular file, so it cannot be created. The game still
  // opens its default window with default bindings.
  SettingsFolder = root_ + "/blocker/Plodix/";
  platform_.window = FakeWindow{};
  LoadSettingsAndOpenWindow();
  EXPECT_TRUE(platform_.window.opened);
  EXPECT_EQ(platform_.window.width, 1280);
  EXPECT_EQ(KeyBindings[kP2Hold], 73);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveDisplaySettings(1, 1));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(RestartNeeded, 0);
  std::ifstream blocker(root_ + "/blocker");
  std::string content;
  blocker >> content;
  // The blocking file keeps its single "x", so the failed save wrote nothing into it.
  EXPECT_EQ(content, "x");
}

// Order of choice, as the cases show: an absolute APPDATA, then an absolute XDG_CONFIG_HOME, then
// HOME with ".config/" added. Empty or relative values are skipped, a Windows drive path counts as
// relative, and no usable variable gives "". A trailing slash is not doubled.
TEST(SettingsFolderTest, FromTheEnvironment) {
  struct Case {
    std::optional<std::string> appData, xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/data/roaming", "/xdg", "/home/u", "/data/roaming/Plodix/"},
      {"", "/xdg/", "/home/u", "/xdg/Plodix/"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/Plodix/"},
      // A relative folder would land under the folder the game started in:
      // refused, whichever variable gives it (a drive letter is relative
      // here too).
      {std::nullopt, "relative/xdg", "/home/u", "/home/u/.config/Plodix/"},
      {"relative/roaming", "/xdg", "/home/u", "/xdg/Plodix/"},
      {"C:\\Users\\u\\AppData\\Roaming\\", std::nullopt, "/home/u",
       "/home/u/.config/Plodix/"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  const char* names[] = {"APPDATA", "XDG_CONFIG_HOME", "HOME"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    // The three variables' values are saved before any case changes them.
    if (const char* v = getenv(names[i])) saved[i] = v;
  }
  auto apply = [&](const std::optional<std::string>* values) {
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i]->c_str(), 1);
      } else {
        // A missing optional unsets the variable, so "absent" differs from set-but-empty.
        unsetenv(names[i]);
      }
    }
  };
  for (const Case& c : cases) {
    const std::optional<std::string> values[] = {c.appData, c.xdg, c.home};
    apply(values);
    EXPECT_EQ(DefaultSettingsFolder(), c.expected);
  }
  // Restores the variables saved before the test so later tests see the original environment.
  apply(saved);
}

}  // namespace
}  // namespace plodix
