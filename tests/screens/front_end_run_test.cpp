// The built game driven through its front end by a script: the title skipped,
// options changed and saved, the credits visited, a solo game played to its
// first lock and left with "Exit" from the pause menu.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/prerequisite.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = PLODIX_BINARY_DIR "/plodix";

// Key codes: Escape 1, Return 28, W 17, Space 57, cursor Up 200, Down 208,
// Right 205.

// The title skipped, then down to "Options" on the main menu and into it.
const std::string kToOptions = R"(0 key down 1
100 key up 1
200 key down 208
250 key up 208
300 key down 208
350 key up 208
400 key down 28
450 key up 28
)";

const std::string kScript = kToOptions + R"(# Options: next size, then full screen
500 key down 28
550 key up 28
600 key down 208
650 key up 208
700 key down 28
750 key up 28
1400 screenshot options.png
1400 dump options.json
# Back
1500 key down 208
1550 key up 208
1600 key down 28
1650 key up 28
# Credits, left with Space
1800 key down 208
1850 key up 208
1900 key down 28
1950 key up 28
2300 screenshot credits.png
2400 key down 57
2450 key up 57
2500 dump menu.json
# Up to "Play solo mode" and start
2600 key down 200
2650 key up 200
2700 key down 200
2750 key up 200
2800 key down 200
2850 key up 200
2900 key down 28
2950 key up 28
# Hard drop once the countdown is over
5900 dump before_drop.json
6000 key down 200
6050 key up 200
6500 dump after_drop.json
# Pause, down to "Exit", activate
7000 key down 1
7050 key up 1
7200 key down 208
7250 key up 208
7300 key down 208
7350 key up 208
7400 key down 208
7450 key up 208
7500 dump pause.json
7600 key down 17
7650 key up 17
8500 dump too_late.json
9000 quit
)";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

nlohmann::json ReadJson(const fs::path& path) {
  return nlohmann::json::parse(ReadFile(path), nullptr, false);
}

int FilledCells(const nlohmann::json& player) {
  int n = 0;
  for (const auto& row : player["rows"]) {
    for (char c : row.get<std::string>()) n += c != '.';
  }
  return n;
}

// Pixels of a screenshot inside a box that pass a test of (red, green, blue);
// -1 when the picture cannot be read.
template <typename Test>
int CountPixels(const fs::path& png, int x0, int y0, int x1, int y1, Test test) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return -1;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return -1;
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t(y) * image.width + x) * 4];
      n += test(p[0], p[1], p[2]);
    }
  }
  return n;
}

// Pixels whose red, green or blue exceed 40.
int BrightPixels(const fs::path& png, int x0, int y0, int x1, int y1) {
  return CountPixels(png, x0, y0, x1, y1,
                     [](int r, int g, int b) { return r > 40 || g > 40 || b > 40; });
}

// Pixels of the restart notice's red, in the strip at the lower left where
// it is drawn.
int NoticePixels(const fs::path& png) {
  return CountPixels(png, 0, 590, 640, 650,
                     [](int r, int g, int b) { return r > 180 && g < 60 && b < 60; });
}

// Runs the game headless on a script in a fresh folder (its settings there
// too); the exit status, or -1 when it did not exit.
int RunScript(const fs::path& dir, const std::string& script) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "run.txt") << script;
  const std::string command = "cd '" + dir.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                              dir.string() + "' SDL_AUDIODRIVER=dummy timeout 120 '" + kGame +
                              "' --headless --fast --seed 7 --script run.txt 2>err.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FrontEndRun, OptionsCreditsAndASoloGameThroughTheRealGame) {
  if (!fs::exists(kGame)) return plodix::testsupport::MissingPrerequisite("the game is not built");
  const fs::path dir = fs::temp_directory_path() / ("plodix_front_end_" + std::to_string(getpid()));
  EXPECT_EQ(RunScript(dir, kScript), 0) << ReadFile(dir / "err.txt");

  const auto options = ReadJson(dir / "options.json");
  EXPECT_EQ(options["AppState"], 3);
  EXPECT_EQ(options["TitlePhase"], 1);
  EXPECT_EQ(options["OptionsCursor"], 1);
  EXPECT_EQ(options["ResolutionIndex"], 1);
  EXPECT_EQ(options["WindowedChoice"], 0);
  EXPECT_EQ(options["RestartNeeded"], 0);
  // Both pictures are shown, nothing right of the size picture.
  EXPECT_GT(BrightPixels(dir / "options.png", 720, 210, 1000, 290), 1000);
  EXPECT_GT(BrightPixels(dir / "options.png", 710, 310, 790, 390), 1000);
  EXPECT_EQ(BrightPixels(dir / "options.png", 1030, 200, 1280, 400), 0);

  const std::string settings = ReadFile(dir / "Plodix" / "Settings.ini");
  EXPECT_NE(settings.find("Width = 1366\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Height = 768\r\n"), std::string::npos);
  EXPECT_NE(settings.find("FullScreen = 1\r\n"), std::string::npos);
  EXPECT_NE(settings.find("P2Hold = 73\r\n"), std::string::npos);

  EXPECT_GT(BrightPixels(dir / "credits.png", 0, 0, 1280, 720), 10000);
  const auto menu = ReadJson(dir / "menu.json");
  EXPECT_EQ(menu["AppState"], 1);
  EXPECT_EQ(menu["MainMenuIndex"], 3);
  EXPECT_EQ(menu["RestartNeeded"], 1);

  const auto before = ReadJson(dir / "before_drop.json");
  EXPECT_EQ(before["AppState"], 2);
  EXPECT_EQ(before["GameMode"], 1);
  EXPECT_EQ(FilledCells(before["Player1"]), 0);
  const auto after = ReadJson(dir / "after_drop.json");
  EXPECT_EQ(FilledCells(after["Player1"]), 4);
  EXPECT_GT(after["Player1"]["score"], 0);
  EXPECT_EQ(ReadJson(dir / "pause.json")["GameState"], 1);
  // "Exit" ended the game before its later outputs.
  EXPECT_FALSE(fs::exists(dir / "too_late.json"));
  fs::remove_all(dir);
}

}  // namespace

namespace {

std::string ReturnScript() {
  std::ostringstream s;
  s << kToOptions << R"(# Right: the next size; Escape leaves, saving it
500 key down 205
550 key up 205
700 key down 1
750 key up 1
1000 dump menu.json
1000 screenshot menu.png
# Up to "Play solo mode" and start
1100 key down 200
1150 key up 200
1200 key down 200
1250 key up 200
1300 key down 28
1350 key up 28
# Pause; Return on "Resume"
4500 key down 1
4550 key up 1
4800 dump pause.json
4800 screenshot pause.png
5000 key down 28
5050 key up 28
5200 dump resumed.json
# Hard drops until the well is full
)";
  for (int t = 5500; t < 17000; t += 250) s << t << " key down 200\n" << t + 60 << " key up 200\n";
  s << R"(# Game over: down to "Main menu", Return
17500 key down 208
17550 key up 208
17700 dump over.json
17700 screenshot over.png
18000 key down 28
18050 key up 28
18300 dump left.json
18400 quit
)";
  return s.str();
}

// Return chooses in the pause and game-over menus as in every other menu;
// the restart notice a size change calls for shows on the main menu, never
// over the game.
TEST(FrontEndRun, ReturnChoosesInTheGameMenusAndTheRestartNoticeStaysOutOfTheGame) {
  if (!fs::exists(kGame)) return plodix::testsupport::MissingPrerequisite("the game is not built");
  const fs::path dir =
      fs::temp_directory_path() / ("plodix_game_menus_" + std::to_string(getpid()));
  EXPECT_EQ(RunScript(dir, ReturnScript()), 0) << ReadFile(dir / "err.txt");

  const auto menu = ReadJson(dir / "menu.json");
  EXPECT_EQ(menu["AppState"], 1);
  EXPECT_EQ(menu["ResolutionIndex"], 1);
  EXPECT_EQ(menu["RestartNeeded"], 1);
  EXPECT_NE(ReadFile(dir / "Plodix" / "Settings.ini").find("Width = 1366\r\n"), std::string::npos);
  EXPECT_GT(NoticePixels(dir / "menu.png"), 500);

  EXPECT_EQ(ReadJson(dir / "pause.json")["GameState"], 1);
  EXPECT_EQ(NoticePixels(dir / "pause.png"), 0);
  EXPECT_EQ(ReadJson(dir / "resumed.json")["GameState"], 0);

  const auto over = ReadJson(dir / "over.json");
  EXPECT_EQ(over["GameState"], 2);
  EXPECT_EQ(over["GameOverMenuIndex"], 1);
  EXPECT_EQ(NoticePixels(dir / "over.png"), 0);
  const auto left = ReadJson(dir / "left.json");
  EXPECT_EQ(left["AppState"], 1);
  EXPECT_EQ(left["MainMenuIndex"], 0);
  fs::remove_all(dir);
}

}  // namespace
