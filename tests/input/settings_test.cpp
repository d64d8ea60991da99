#include "input/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "input/actions.h"
#include "platform/fake_platform.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kBom = "\xEF\xBB\xBF";

// Every test gets a fresh temporary folder whose "Plodix/" subfolder is the
// settings folder (not created yet), fake services and clean input globals.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInput();
    char pattern[] = "/tmp/plodix-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    SettingsFolder = root_ + "/Plodix/";
  }
  void TearDown() override {
    ResetInput();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::string Path() const { return SettingsFolder + "Settings.ini"; }
  void WriteFile(const std::string& bytes) {
    fs::create_directories(SettingsFolder);
    std::ofstream(Path(), std::ios::binary) << bytes;
  }
  std::string ReadFile() const {
    std::ifstream in(Path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  FakePlatform platform_;
  std::string root_;
};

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
  const std::array<std::int64_t, kKeyBindingCount> defaults = {24,  38,  37,  39,  17, 16, 57,
                                                               200, 208, 203, 205, 72, 71, 73};
  EXPECT_EQ(KeyBindings, defaults);
  EXPECT_FALSE(fs::exists(Path() + ".tmp"));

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

std::int64_t ValueOf(const char* key) {
  const std::string k = key;
  if (k == "Width") return StoredWidth;
  if (k == "Height") return StoredHeight;
  if (k == "FullScreen") return FullScreenAtStart;
  for (int i = 0; i < kKeyBindingCount; ++i) {
    if (k == kSettingsKeys[3 + i].name) return KeyBindings[i];
  }
  ADD_FAILURE() << "unknown key " << k;
  return -1;
}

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
      {"full screen non-zero", "FullScreen = -3\r\n", "FullScreen", 1},
      {"binding", "P1Up = 300\r\n", "P1Up", 300},
      {"binding default", "P1Up = 30\r\n", "P2Hold", 73},
      {"binding after comment", "; keys\r\np2rotateacw = 1\r\n", "P2RotateACW", 1},
      {"empty file", "", "P1Hold", 57},
      {"binary", "\x00\xFF\xFE\x01=\x02\r\n\x80Width\x00= 5\r\n"s, "Width", 1280},
      {"NUL in value stops the number",
       "Width = 1\x00"
       "2\r\n"s,
       "Width", 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    SettingsFolder = root_ + "/Plodix/";
    WriteFile(c.file);
    LoadSettingsAndOpenWindow();
    EXPECT_EQ(ValueOf(c.key), c.expected);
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

TEST_F(SettingsTest, RewriteKeepsCommentsUnknownKeysAndOrder) {
  struct Case {
    const char* name;
    std::string before;
    int index, fullScreen;
    std::string after;
  };
  const Case cases[] = {
      {"values replaced in place, missing keys appended",
       kBom + "\r\n; my screen\r\n  width=1000\r\nFoo = bar\r\nP1Up = 30\r\n", 1, 1,
       kBom + "\r\n; my screen\r\n  width = 1366\r\nFoo = bar\r\nP1Up = 30\r\nHeight = "
              "768\r\nFullScreen = 1\r\n"},
      {"first-run file", kFirstRunFile, 3, 0,
       kBom + "\r\nWidth = 1920\r\nHeight = 1080\r\nFullScreen = 0\r\n" +
           kFirstRunFile.substr(kFirstRunFile.find("P1Up"))},
      {"only the first of duplicates", "Width = 1\r\nWidth = 2\r\nHeight = 3\r\nFullScreen = 1\r\n",
       0, 0, kBom + "Width = 1280\r\nWidth = 2\r\nHeight = 720\r\nFullScreen = 0\r\n"},
      {"added keys stay before a section", "Width = 1\r\n[Other]\r\nHeight = 3\r\n", 2, 1,
       kBom + "Width = 1680\r\nHeight = 1050\r\nFullScreen = 1\r\n[Other]\r\nHeight = 3\r\n"},
      {"latin-1 comment becomes UTF-8", "; caf\xE9\nWidth = 1\n", 0, 0,
       kBom + "; caf\xC3\xA9\r\nWidth = 1280\r\nHeight = 720\r\nFullScreen = 0\r\n"},
      {"UTF-8 without mark kept", "; caf\xC3\xA9\nWidth = 1\n", 0, 0,
       kBom + "; caf\xC3\xA9\r\nWidth = 1280\r\nHeight = 720\r\nFullScreen = 0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    SettingsFolder = root_ + "/Plodix/";
    WriteFile(c.before);
    LoadSettingsAndOpenWindow();
    SaveDisplaySettings(c.index, c.fullScreen);
    EXPECT_EQ(ReadFile(), c.after);
    EXPECT_FALSE(fs::exists(Path() + ".tmp"));
  }
}

TEST_F(SettingsTest, RestartNeededOnlyWhenTheChoiceDiffersAndStaysSet) {
  struct Step {
    int index, fullScreen, restartAfter;
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"unlisted width is entry 0", "Width = 1000\r\n", {{0, 0, 0}}},
      {"other size", "Width = 1000\r\n", {{1, 0, 1}, {0, 0, 1}}},
      {"full screen toggled", "Width = 1366\r\nFullScreen = 1\r\n", {{1, 1, 0}, {1, 0, 1}}},
      {"unknown entry is ignored", "Width = 1280\r\n", {{4, 0, 0}, {-1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    SettingsFolder = root_ + "/Plodix/";
    WriteFile(c.file);
    LoadSettingsAndOpenWindow();
    for (const Step& s : c.steps) {
      SaveDisplaySettings(s.index, s.fullScreen);
      EXPECT_EQ(RestartNeeded, s.restartAfter) << "index " << s.index;
    }
  }
  ResetSettings();
  SettingsFolder = root_ + "/Plodix/";
  WriteFile("Width = 1280\r\n");
  SaveDisplaySettings(7, 1);
  EXPECT_EQ(ReadFile(), "Width = 1280\r\n");  // an unknown entry writes nothing
}

TEST(ResolutionIndexOf, ByWidthOnly) {
  const std::pair<std::int64_t, int> cases[] = {{1280, 0}, {1366, 1}, {1680, 2}, {1920, 3},
                                                {1000, 0}, {0, 0},    {-1366, 0}};
  for (const auto& [width, index] : cases) EXPECT_EQ(ResolutionIndexOf(width), index) << width;
}

TEST_F(SettingsTest, VanishedFileIsRecreatedWithTheDisplayKeysOnly) {
  LoadSettingsAndOpenWindow();
  fs::remove_all(SettingsFolder);
  SaveDisplaySettings(2, 0);
  EXPECT_EQ(ReadFile(), kBom + "\r\nWidth = 1680\r\nHeight = 1050\r\nFullScreen = 0\r\n");
  EXPECT_EQ(RestartNeeded, 1);
}

TEST_F(SettingsTest, FailedRewriteLeavesTheOldFileIntact) {
  const std::string old = kBom + "\r\n; mine\r\nWidth = 1366\r\nP1Up = 30\r\n";
  WriteFile(old);
  LoadSettingsAndOpenWindow();
  // The temporary file cannot be made: its path is taken by a folder.
  fs::create_directories(Path() + ".tmp");
  SaveDisplaySettings(3, 1);
  EXPECT_EQ(ReadFile(), old);
  EXPECT_TRUE(fs::is_directory(Path() + ".tmp"));
}

TEST_F(SettingsTest, RewriteKeepsALinkedFileLinkedAndItsPermissions) {
  const std::string target = root_ + "/dotfiles/Settings.ini";
  fs::create_directories(root_ + "/dotfiles");
  std::ofstream(target, std::ios::binary) << "Width = 1000\r\n";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(SettingsFolder);
  fs::create_symlink(target, Path());
  LoadSettingsAndOpenWindow();
  EXPECT_EQ(StoredWidth, 1000);
  SaveDisplaySettings(1, 0);
  EXPECT_TRUE(fs::is_symlink(Path()));
  EXPECT_EQ(ReadFile(), kBom + "Width = 1366\r\nHeight = 768\r\nFullScreen = 0\r\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsTest, UnusableFilesAndFoldersFallBackToDefaultsAndKeepTheFile) {
  // A file over the size limit is neither parsed nor replaced.
  std::string huge = "Width = 1000\r\nP1Up = 1\r\n";
  huge.resize(static_cast<std::size_t>(kMaxSettingsFileSize) + 1, ';');
  WriteFile(huge);
  LoadSettingsAndOpenWindow();
  EXPECT_EQ(StoredWidth, 1280);
  EXPECT_EQ(KeyBindings[kP1Up], 24);
  EXPECT_EQ(platform_.window.width, 1280);
  SaveDisplaySettings(1, 0);
  EXPECT_EQ(ReadFile(), huge);

  // The settings file is a folder.
  ResetSettings();
  SettingsFolder = root_ + "/Plodix/";
  fs::remove(Path());
  fs::create_directories(Path());
  platform_.window = FakeWindow{};
  LoadSettingsAndOpenWindow();
  EXPECT_EQ(platform_.window.width, 1280);
  SaveDisplaySettings(1, 0);
  EXPECT_TRUE(fs::is_directory(Path()));

  // The settings folder cannot be created: its path is a file.
  ResetSettings();
  std::ofstream(root_ + "/blocker") << "x";
  SettingsFolder = root_ + "/blocker/Plodix/";
  platform_.window = FakeWindow{};
  LoadSettingsAndOpenWindow();
  EXPECT_TRUE(platform_.window.opened);
  EXPECT_EQ(platform_.window.width, 1280);
  EXPECT_EQ(KeyBindings[kP2Hold], 73);
  SaveDisplaySettings(1, 1);
  EXPECT_EQ(RestartNeeded, 1);
  std::ifstream blocker(root_ + "/blocker");
  std::string content;
  blocker >> content;
  EXPECT_EQ(content, "x");
}

TEST(SettingsFolderTest, FromTheEnvironment) {
  struct Case {
    std::optional<std::string> appData, xdg, home;
    std::string expected;
  };
  const Case cases[] = {
      {"/data/roaming", "/xdg", "/home/u", "/data/roaming/Plodix/"},
      {"C:\\Users\\u\\AppData\\Roaming\\", std::nullopt, "/home/u",
       "C:/Users/u/AppData/Roaming/Plodix/"},
      {"", "/xdg/", "/home/u", "/xdg/Plodix/"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/Plodix/"},
      {std::nullopt, "relative/xdg", "/home/u", "/home/u/.config/Plodix/"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  const char* names[] = {"APPDATA", "XDG_CONFIG_HOME", "HOME"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* v = getenv(names[i])) saved[i] = v;
  }
  auto apply = [&](const std::optional<std::string>* values) {
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i]->c_str(), 1);
      } else {
        unsetenv(names[i]);
      }
    }
  };
  for (const Case& c : cases) {
    const std::optional<std::string> values[] = {c.appData, c.xdg, c.home};
    apply(values);
    EXPECT_EQ(DefaultSettingsFolder(), c.expected);
  }
  apply(saved);
}

}  // namespace
}  // namespace plodix
