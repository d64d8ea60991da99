#include <fstream>
#include <sstream>
#include <string>

#include "app/screen_dump.h"
#include "input/controllers.h"
#include "input/key_names.h"
#include "platform/sdl_keymap.h"
#include "screens/game_settings.h"
#include "screens_fixture.h"
#include "support/test_png.h"

namespace plodix::testing {
namespace {

constexpr int kKeyDown = 208;

class OptionsTest : public ScreensTest {
 protected:
  // Options.png in a Media folder of the test's own, then the screen's set-up
  // run from there.
  void SetUpScreen() {
    std::filesystem::create_directories(folder / "Media");
    const std::vector<std::uint8_t> png = GradientPng(1280, 200);
    std::ofstream(folder / "Media" / "Options.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    SetUpOptionsScreen();
    std::filesystem::current_path(cwd);
    ASSERT_NE(OptionsTexture, 0u);
  }

  int Frame(std::initializer_list<int> keys, int ms = 16) {
    Hold(keys);
    plat.clock.now += ms;
    return OptionsScreen();
  }

  // One press of the key, then a frame without it.
  int Press(int key) {
    const int r = Frame({key});
    return r ? r : Frame({});
  }

  // The strips drawn this frame: (screen x, width, clip x in texels) each.
  std::vector<std::tuple<int, int, int>> Strips() const {
    std::vector<std::tuple<int, int, int>> strips;
    const auto& v = OptionsSheet->mesh.vertices;
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
      strips.emplace_back(int(v[i].x), int(v[i + 1].x - v[i].x), int(v[i].u * 1280 + 0.5f));
    }
    return strips;
  }

  std::string SettingsFile() const {
    std::ifstream in(folder / "Settings.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(OptionsTest, StartsFromTheStoredSettings) {
  struct {
    std::int64_t width;
    int fullScreen;
    std::int64_t index, windowed;
  } const cases[] = {{1280, 0, 0, 1}, {1366, 1, 1, 0}, {1680, 0, 2, 1},
                     {1920, 1, 3, 0}, {1000, 0, 0, 1}, {1024, 1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    StoredWidth = c.width;
    FullScreenAtStart = c.fullScreen;
    SetUpScreen();
    EXPECT_EQ(ResolutionIndex, c.index);
    EXPECT_EQ(WindowedChoice, c.windowed);
  }
}

TEST_F(OptionsTest, FirstVisitShowsTheChosenPictures) {
  SetUpScreen();
  plat.clock.now = 5000;
  EXPECT_EQ(Frame({}), 0);
  using S = std::tuple<int, int, int>;
  EXPECT_EQ(Strips(), (std::vector<S>{{700, 320, 0}, {700, 100, 100}}));
  EXPECT_EQ(OptionsSheet->mesh.vertices[0].v, 0.0f);
  EXPECT_EQ(OptionsSheet->mesh.vertices[4].v, 0.5f);
}

// First glyph of "Resolution", "Full Screen" and "Back" as (x, y, width).
std::vector<std::tuple<int, int, int>> EntryGlyphs() {
  const auto& v = MainFont->atlasSheet->mesh.vertices;
  std::vector<std::tuple<int, int, int>> glyphs;
  for (std::size_t glyph : {7, 17, 28}) {
    const Vertex& corner = v[glyph * 4];
    glyphs.emplace_back(int(corner.x), int(corner.y), int(v[glyph * 4 + 1].x - corner.x));
  }
  return glyphs;
}

TEST_F(OptionsTest, SelectedEntryIsDrawnLarger) {
  SetUpScreen();
  using G = std::tuple<int, int, int>;
  Frame({});
  EXPECT_EQ(EntryGlyphs(), (std::vector<G>{{100, 200, 12}, {100, 300, 8}, {598, 600, 8}}));
  Press(kKeyDown);
  Press(kKeyDown);
  EXPECT_EQ(EntryGlyphs(), (std::vector<G>{{100, 200, 8}, {100, 300, 8}, {576, 600, 12}}));
}

TEST_F(OptionsTest, FourPressesCycleTheSizesAndTheLastSlidesInFromTheLeft) {
  SetUpScreen();
  plat.clock.now = 5000;
  using S = std::tuple<int, int, int>;
  for (std::int64_t expected : {1, 2, 3, 0}) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Frame({kKeyReturn}), 0);
    EXPECT_EQ(ResolutionIndex, expected);
    if (expected == 0) {
      // As the slide starts the strip lies wholly left of the image.
      Frame({}, 0);
      EXPECT_EQ(std::get<0>(Strips()[0]), 700);
      EXPECT_EQ(std::get<1>(Strips()[0]), 100);  // only the switch picture
      // Half-way the strip spans -160..160: its left half is left empty.
      Frame({}, 250);
      EXPECT_EQ(Strips()[0], (S{860, 160, 0}));
    }
    Frame({}, 600);
    EXPECT_EQ(Strips()[0], (S{700, 320, int(expected) * 320}));
  }
}

TEST_F(OptionsTest, SlideArithmeticWhileRunning) {
  SetUpScreen();
  plat.clock.now = 5000;
  Frame({kKeyReturn});  // 1366x768: the strip slides from x 0 to x 320
  using S = std::tuple<int, int, int>;
  Frame({}, 0);
  EXPECT_EQ(Strips()[0], (S{700, 320, 0}));
  Frame({}, 250);
  EXPECT_EQ(Strips()[0], (S{700, 320, 160}));
  Frame({}, 250);  // elapsed = duration: still the curve's end value
  EXPECT_EQ(Strips()[0], (S{700, 320, 320}));
  Frame({}, 1);  // finished: the chosen picture
  EXPECT_EQ(Strips()[0], (S{700, 320, 320}));
}

TEST_F(OptionsTest, HoldingConfirmOnFullScreenTogglesOnce) {
  SetUpScreen();
  Press(kKeyDown);
  for (int i = 0; i < 5; ++i) Frame({kKeyReturn});
  EXPECT_EQ(WindowedChoice, 0);
  Frame({});
  Frame({kKeyQ});
  EXPECT_EQ(WindowedChoice, 1);
}

TEST_F(OptionsTest, BackSavesTheDisplayKeysAndSetsTheNoticeOnlyForAChange) {
  StoredWidth = 1000;  // not in the table: shown and saved as 1280x720
  StoredHeight = 600;
  SetUpScreen();
  Press(kKeyDown);
  Press(kKeyDown);
  EXPECT_EQ(Press(kKeyReturn), 1);
  EXPECT_EQ(OptionsCursor, 0);
  EXPECT_EQ(ConfirmLatch, 1);
  const std::string saved = SettingsFile();
  EXPECT_NE(saved.find("Width = 1280\r\n"), std::string::npos);
  EXPECT_NE(saved.find("Height = 720\r\n"), std::string::npos);
  EXPECT_NE(saved.find("FullScreen = 0\r\n"), std::string::npos);
  EXPECT_EQ(RestartNeeded, 0);

  // Toggle full screen and leave: the notice is due.
  Frame({});
  Press(kKeyDown);
  Press(kKeyReturn);
  Press(kKeyDown);
  EXPECT_EQ(Press(kKeyReturn), 1);
  EXPECT_NE(SettingsFile().find("FullScreen = 1\r\n"), std::string::npos);
  EXPECT_EQ(RestartNeeded, 1);

  // Choosing the start-up setting again keeps the notice.
  Frame({});
  Press(kKeyDown);
  Press(kKeyReturn);
  Press(kKeyDown);
  EXPECT_EQ(Press(kKeyReturn), 1);
  EXPECT_NE(SettingsFile().find("FullScreen = 0\r\n"), std::string::npos);
  EXPECT_EQ(RestartNeeded, 1);
}

TEST_F(OptionsTest, BackWithAFileThatCannotBeSavedShowsNoNotice) {
  const std::string mine = "; mine\r\nWidth = 1280\r\n";
  std::ofstream(folder / "Settings.ini", std::ios::binary) << mine;
  std::filesystem::permissions(folder / "Settings.ini", std::filesystem::perms::owner_read);
  SetUpScreen();
  Press(kKeyDown);
  Press(kKeyReturn);  // full screen: a change that would need a restart
  Press(kKeyDown);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Press(kKeyReturn), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("read-only"), std::string::npos);
  EXPECT_EQ(SettingsFile(), mine);
  EXPECT_EQ(RestartNeeded, 0);
}

TEST_F(OptionsTest, CursorStopsAtBothEnds) {
  SetUpScreen();
  Press(200);
  EXPECT_EQ(OptionsCursor, 0);
  for (std::int64_t expected : {1, 2, 3, 3}) {
    Press(kKeyDown);
    EXPECT_EQ(OptionsCursor, expected);
  }
  Press(200);
  EXPECT_EQ(OptionsCursor, 2);
}

// Text drawn this frame on a line starting at y, left to right.
std::string TextAt(int y) {
  const auto& v = MainFont->atlasSheet->mesh.vertices;
  std::string text;
  for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
    if (int(v[i].y) == y) text += char(v[i].u * kAtlasWidth + 0.5f);
  }
  return text;
}

// Left and Right step the value under the cursor, stopping at the ends, and
// the slide of a step back comes in from the right; the full-screen choice
// is shown in words; Escape and the pad's Back leave and save as "Back" does,
// and the restart notice then shows on the screen.
TEST_F(OptionsTest, LeftAndRightChangeValuesAndEscapeLeaves) {
  SetUpScreen();
  InitControllers();
  plat.pads.connected[0] = true;
  plat.clock.now = 5000;
  constexpr int kLeft = 203, kRight = 205, kEscape = 1;
  const struct {
    int key;
    std::int64_t resolution, windowed;
  } steps[] = {{kRight, 1, 1},   {kRight, 2, 1}, {kRight, 3, 1}, {kRight, 3, 1}, {kLeft, 2, 1},
               {kKeyDown, 2, 1}, {kRight, 2, 0}, {kRight, 2, 0}, {kLeft, 2, 1},  {kRight, 2, 0}};
  for (const auto& step : steps) {
    Press(step.key);
    EXPECT_EQ(ResolutionIndex, step.resolution) << step.key;
    EXPECT_EQ(WindowedChoice, step.windowed) << step.key;
    EXPECT_EQ(TextAt(325), step.windowed ? "Off" : "On");
  }
  using S = std::tuple<int, int, int>;
  Press(kKeyUp);
  Frame({}, 600);
  Frame({kLeft}, 0);  // 1680x1050 to 1366x768: from x 640 back to x 320
  Frame({}, 0);
  EXPECT_EQ(Strips()[0], (S{700, 320, 640}));
  Frame({}, 600);
  EXPECT_EQ(Strips()[0], (S{700, 320, 320}));
  EXPECT_EQ(ResolutionIndex, 1);

  EXPECT_EQ(Frame({kEscape}), 1);
  EXPECT_NE(SettingsFile().find("Width = 1366\r\n"), std::string::npos);
  EXPECT_NE(SettingsFile().find("FullScreen = 1\r\n"), std::string::npos);
  EXPECT_EQ(RestartNeeded, 1);
  EXPECT_EQ(Frame({kEscape}), 0) << "held from the last visit";
  EXPECT_NE(TextAt(600).find("Please restart"), std::string::npos);
  EXPECT_EQ(Frame({}), 0);
  plat.pads.state[0].buttons = kPadBack;
  EXPECT_EQ(Frame({}), 1);
}

// A binding is shown by name: every key the keyboard can report has one.
TEST(KeyNames, EveryReportedKeyHasAName) {
  for (int scancode = 0; scancode < 512; ++scancode) {
    const int code = DikFromSdlScancode(scancode);
    if (code == 0) continue;
    EXPECT_EQ(KeyName(code).rfind("Key ", 0), std::string::npos) << "scan code " << code;
  }
}

// The game-settings page driven by keys and a pad from the options screen:
// volumes reach the sounds at once, a rebinding swaps, Escape cancels a
// rebinding and then leaves, and only what changed is saved.
TEST_F(OptionsTest, GameSettingsPageByKeysAndPad) {
  ASSERT_TRUE(LoadSettingsAndOpenWindow());  // the first-run file
  const std::string firstRun = SettingsFile();
  SetUpScreen();
  AddScreenDumpSection();
  for (SoundId* sound : {&SoundKvadex, &SoundDamage, &SoundMove, &SoundBreak})
    *sound = LoadSoundFile("Media/Snd/x.wav");
  InitControllers();
  plat.pads.connected[0] = true;
  auto padPress = [&](std::int32_t button) {
    plat.pads.state[0].buttons = button;
    Frame({});
    plat.pads.state[0].buttons = 0;
    Frame({});
  };
  auto down = [&](int times) {
    for (int i = 0; i < times; ++i) Press(kKeyDown);
  };
  constexpr int kLeft = 203, kEscape = 1;

  down(3);
  Press(kKeyReturn);
  ASSERT_TRUE(GameSettingsOpen);
  EXPECT_EQ(DumpState()["GameSettingsOpen"], 1);

  // Music from 100 down to silence; the pad's d-pad moves the cursor too.
  for (int i = 0; i < 20; ++i) Press(kLeft);
  EXPECT_EQ(Prefs.musicVolume, 0);
  EXPECT_EQ(plat.audio.volumes[SoundKvadex], 0);
  padPress(kPadDpadDown);
  Press(kLeft);
  Press(kLeft);
  EXPECT_EQ(Prefs.effectsVolume, 90);
  EXPECT_EQ(plat.audio.volumes[SoundDamage], 63);
  EXPECT_EQ(plat.audio.volumes[SoundMove], 45);
  EXPECT_EQ(plat.audio.volumes[SoundBreak], 90);
  EXPECT_EQ(plat.audio.volumes[SoundKvadex], 0);
  down(3);
  Press(kKeyReturn);  // the handling switches
  EXPECT_EQ(Prefs.handling, 1);

  // Player 1's move left takes L from the soft drop, which takes K.
  down(3);
  ASSERT_EQ(GameSettingsEntryLabel(int(GameSettingsCursor)), "Player 1 move left");
  Frame({kKeyReturn});
  Frame({kKeyReturn, 0x26});  // keys held since the choice are not taken
  EXPECT_EQ(GameSettingsCapture, GameSettingsCursor);
  Frame({});
  Press(0x26);
  EXPECT_EQ(GameSettingsCapture, -1);
  EXPECT_EQ(KeyBindings[kP1Left], 0x26);
  EXPECT_EQ(KeyBindings[kP1Down], 0x25);
  EXPECT_EQ(GameSettingsEntryValue(int(GameSettingsCursor)), "L");

  // Escape cancels a rebinding and stays on the page.
  down(1);
  Press(kKeyReturn);
  Press(kEscape);
  EXPECT_TRUE(GameSettingsOpen);
  EXPECT_EQ(KeyBindings[kP1Right], 0x27);

  // Player 1's pad turn clockwise takes B, chosen and pressed on the pad.
  down(11);
  ASSERT_EQ(GameSettingsEntryLabel(int(GameSettingsCursor)), "Player 1 pad turn clockwise");
  padPress(kPadA);
  padPress(kPadB);
  EXPECT_EQ(PadBindings[kP1PadRotateCW], kPadB);
  EXPECT_EQ(SettingsFile(), firstRun);  // nothing saved before leaving

  const nlohmann::json dump = DumpState();
  EXPECT_EQ(dump["MusicVolume"], 0);
  EXPECT_EQ(dump["EffectsVolume"], 90);
  EXPECT_EQ(dump["Handling"], 1);
  EXPECT_EQ(dump["RepeatDelay"], 300);
  EXPECT_EQ(dump["RepeatInterval"], 100);

  EXPECT_EQ(Frame({kEscape}), 0);  // back on the options screen
  EXPECT_FALSE(GameSettingsOpen);
  EXPECT_EQ(OptionsCursor, 3);
  std::string expected = firstRun;
  auto set = [&expected](const std::string& from, const std::string& to) {
    expected.replace(expected.find(from), from.size(), to);
  };
  set("P1Down = 38", "P1Down = 37");
  set("P1Left = 37", "P1Left = 38");
  expected += "P1PadRotateCW = 8192\r\nMusicVolume = 0\r\nEffectsVolume = 90\r\nHandling = 1\r\n";
  EXPECT_EQ(SettingsFile(), expected);
}

}  // namespace
}  // namespace plodix::testing
