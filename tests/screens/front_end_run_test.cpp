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

// Key codes: Escape 1, Return 28, W 17, Space 57, cursor Up 200, Down 208.
const char kScript[] = R"(# Skip the title
0 key down 1
100 key up 1
# Main menu: down to "Options" and open it
200 key down 208
250 key up 208
300 key down 208
350 key up 208
400 key down 28
450 key up 28
# Options: next size, then full screen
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

// Pixels of a screenshot whose red, green or blue exceed 40, inside a box.
int BrightPixels(const fs::path& png, int x0, int y0, int x1, int y1) {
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
      n += p[0] > 40 || p[1] > 40 || p[2] > 40;
    }
  }
  return n;
}

TEST(FrontEndRun, OptionsCreditsAndASoloGameThroughTheRealGame) {
  if (!fs::exists(kGame)) return plodix::testsupport::MissingPrerequisite("the game is not built");
  const fs::path dir = fs::temp_directory_path() / ("plodix_front_end_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "run.txt") << kScript;
  const std::string command = "cd '" + dir.string() + "' && env -u XDG_CONFIG_HOME APPDATA='" +
                              dir.string() + "' SDL_AUDIODRIVER=dummy timeout 120 '" + kGame +
                              "' --headless --fast --seed 7 --script run.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir / "err.txt");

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
