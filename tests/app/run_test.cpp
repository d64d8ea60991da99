// The built game as a player starts it: headless scripted runs, and a real
// window under a virtual X server when one is installed.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

// Last: Xlib defines macros such as Bool and Status.
#include "support/prerequisite.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = PLODIX_BINARY_DIR "/plodix";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Exit code of a shell command, -1 when it did not exit normally.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("plodix_run_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The game with its settings under dir and its stderr in dir/err.txt.
  std::string Game(const std::string& args, const std::string& env = "") const {
    return "cd '" + dir.string() + "' && env -u XDG_CONFIG_HOME " + env + " APPDATA='" +
           dir.string() + "' SDL_AUDIODRIVER=dummy timeout 120 '" + kGame + "' " + args + " 2>'" +
           (dir / "err.txt").string() + "'";
  }
  fs::path dir;
};

TEST_F(GameRun, HeadlessScriptQuitsWithCodeZeroAfterItsOutputs) {
  WriteFile(dir / "run.txt",
            "# start, look, leave\n"
            "500 screenshot shot.png\n"
            "500 dump state.json\n"
            "1000 quit\n");
  ASSERT_EQ(Shell(Game("--headless --fast --seed 7 --script run.txt")), 0)
      << ReadFile(dir / "err.txt");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "shot.png").c_str()));
  EXPECT_EQ(image.width, 1280u);
  EXPECT_EQ(image.height, 720u);
  png_image_free(&image);

  const auto state = nlohmann::json::parse(ReadFile(dir / "state.json"));
  EXPECT_EQ(state["AppState"], 0);
  EXPECT_TRUE(state.contains("Player1"));
  EXPECT_TRUE(fs::exists(dir / "Plodix" / "Settings.ini"));
}

// How long a game stays paused changes nothing that follows: the same
// computer game paused for 0.2 s and for 3 s, dumped the same time of play
// after the pause, has the same wells, pieces, queues, scores and garbage
// (sparks and sound picks drawn during the pause take nothing from the
// rules' random source), and the same match as a whole: every rule field,
// its timers on the game clock included.
TEST_F(GameRun, PauseLengthChangesNothingThatFollows) {
  struct Case {
    const char* name;
    const char* menu;  // the main-menu keys that start the game
    const char* computers;
  };
  const Case cases[] = {
      {"solo", "", "--computer 1:hard"},
      {"versus", "600 key down 208\n650 key up 208\n", "--computer 1:hard --computer 2:normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json dumps[2];
    // Escape at 5000 ms pauses; Escape again resumes 200 ms or 3000 ms later
    // (both a whole number of 60 Hz frames, so the play after it lines up).
    const int pauses[2] = {200, 3000};
    for (int i = 0; i < 2; ++i) {
      const int resume = 5000 + pauses[i];
      const int end = 12000 + pauses[i];
      std::ostringstream script;
      script << "0 key down 1\n150 key up 1\n" << c.menu << "1100 key down 28\n1200 key up 28\n"
             << "5000 key down 1\n5050 key up 1\n"
             << resume << " key down 1\n" << resume + 50 << " key up 1\n"
             << end << " dump state" << i << ".json\n"
             << end << " quit\n";
      WriteFile(dir / "pause.txt", script.str());
      ASSERT_EQ(Shell(Game(std::string("--headless --fast --seed 7 ") + c.computers +
                           " --script pause.txt")),
                0)
          << ReadFile(dir / "err.txt");
      dumps[i] = nlohmann::json::parse(ReadFile(dir / ("state" + std::to_string(i) + ".json")));
    }
    ASSERT_EQ(dumps[0]["AppState"], 2);
    EXPECT_EQ(dumps[0]["GameState"], 0) << "still playing";
    EXPECT_GT(dumps[0]["Player1"]["score"].get<int>(), 0);
    for (const char* key : {"GameState", "GameMode", "Player1", "Player2", "Winner", "MatchDigest"}) {
      EXPECT_EQ(dumps[0].value(key, nlohmann::json()), dumps[1].value(key, nlohmann::json()))
          << key;
    }
  }
}

TEST_F(GameRun, BadScriptLineStopsBeforeAnythingRuns) {
  WriteFile(dir / "bad.txt", "100 key down 28\n200 key sideways 28\n1000 quit\n");
  EXPECT_EQ(Shell(Game("--headless --script bad.txt")), 2);
  const std::string err = ReadFile(dir / "err.txt");
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "Plodix")) << "nothing may run before the script is checked";
}

// Launch errors: each ends at once with its exit code and a message that
// says what went wrong, never a game running unseen or a script played as
// nothing.
TEST_F(GameRun, LaunchErrorsEndAtOnceWithTheirMessage) {
  fs::create_directories(dir / "folder.txt");
  WriteFile(dir / "late.txt", "0 key down 1\n86400001 quit\n");
  WriteFile(dir / "huge.txt", "9223372036854775807 quit\n");
  using namespace std::string_literals;
  WriteFile(dir / "nul.txt", "100 dump a\0b.json\n"s);
  WriteFile(dir / "quit.txt", "1000 quit\n");
  const std::string probe = std::string("LD_PRELOAD='") + PLODIX_FAIL_PROBE +
                            "' ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" ";
  struct Case {
    const char* name;
    std::string env, args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"script is a folder", "", "--headless --script folder.txt", 2, "cannot read the script"},
      {"empty script option", "", "--headless --script ''", 2, "--script needs a file name"},
      {"event beyond 24 hours", "", "--headless --script late.txt", 2, "line 2: time"},
      {"event at 2^63 ms", "", "--headless --script huge.txt", 2, "beyond 24 hours"},
      {"NUL in an output path", "", "--headless --script nul.txt", 2, "NUL"},
      {"no display", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--script quit.txt", 1,
       "the video system could not start"},
      {"no window", probe + "PLODIX_SDL_FAIL=window", "--headless --script quit.txt", 1,
       "the window could not be made: no window today"},
      {"no renderer", probe + "PLODIX_SDL_FAIL=renderer", "--headless --script quit.txt", 1,
       "the renderer could not be made: no renderer today"},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "err.txt");
    EXPECT_EQ(Shell(Game(c.args, c.env)), c.code) << c.name;
    const std::string err = ReadFile(dir / "err.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
  }
  EXPECT_FALSE(fs::exists(dir / "a")) << "a truncated path was written";
}

// SIGTERM, SIGINT and SIGHUP close the game with exit code 0 from the first
// moment of main on, not only once SDL is up.
TEST_F(GameRun, EarlySignalsCloseWithCodeZero) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const pid_t game = fork();
    if (game == 0) {
      chdir(dir.c_str());
      const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      setenv("APPDATA", dir.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(kGame.c_str(), kGame.c_str(), "--headless", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(game, 0);
    // Sent as soon as the game catches SIGHUP, which SDL never does for it.
    bool caught = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!caught && std::chrono::steady_clock::now() < end) {
      std::istringstream status(ReadFile("/proc/" + std::to_string(game) + "/status"));
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
          caught = (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGHUP - 1))) != 0;
        }
      }
      if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(caught) << "signal " << sig << ": the game never handles SIGHUP";
    kill(game, sig);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 600 && (ended = waitpid(game, &status, WNOHANG)) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended != game) {
      kill(game, SIGKILL);
      waitpid(game, &status, 0);
      ADD_FAILURE() << "signal " << sig << ": the game did not end";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "signal " << sig << (WIFSIGNALED(status) ? ": killed by the signal" : ": exit code ")
        << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n"
        << ReadFile(dir / "err.txt");
  }
}

TEST_F(GameRun, OptionsHelpVersionAndMistakes) {
  EXPECT_EQ(Shell(Game("--help >/dev/null")), 0);
  EXPECT_EQ(Shell(Game("--version >/dev/null")), 0);
  EXPECT_EQ(Shell(Game("--frobnicate")), 2);
  EXPECT_EQ(Shell(Game("--seed x12")), 2);
  EXPECT_EQ(Shell(Game("--script")), 2);
  EXPECT_EQ(Shell(Game("--headless --script missing.txt")), 2);
  // Online play: an empty address, both roles at once, and a replay's keys
  // standing in for one side of a live game are refused before anything runs.
  for (const char* online : {"--join ''", "--host --join 127.0.0.1", "--replay x.replay --host 0",
                             "--join 127.0.0.1 --replay x.replay"}) {
    EXPECT_EQ(Shell(Game(std::string("--headless ") + online)), 2) << online;
    EXPECT_NE(ReadFile(dir / "err.txt").find("plodix: --"), std::string::npos) << online;
  }
  for (const char* computer : {"3:hard", "1:human", "1:online", "2:", "hard", "1-hard", "1:hardest"}) {
    EXPECT_EQ(Shell(Game(std::string("--computer '") + computer + "'")), 2) << computer;
  }
  EXPECT_EQ(Shell(Game("--replay ''")), 2);
  EXPECT_EQ(Shell(Game("--replay")), 2);
}

// A virtual X server of the test's own.
class RealWindow : public GameRun {
 protected:
  static void SetUpTestSuite() {
    if (Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) return;
    plodix::testsupport::StartXvfb(90 + getpid() % 50, "1920x1080x24", &xvfb_, &display_);
  }
  static void TearDownTestSuite() { plodix::testsupport::StopXvfb(&xvfb_); }
  void SetUp() override {
    GameRun::SetUp();
    if (display_.empty()) {
      return plodix::testsupport::MissingPrerequisite(
          "Xvfb and xdotool are needed for a real window");
    }
  }
  // Starts the game on the virtual display (with the script when given,
  // else closing its window through the close box once it is up), and
  // returns the window's client size "WxH" and the game's exit code.
  void WindowSizeAndExit(const std::string& script, std::string* size, int* code) {
    const std::string d = "DISPLAY=" + display_ + " ";
    const fs::path rc = dir / "rc.txt";
    fs::remove(rc);  // a test may start the game more than once
    std::string args;
    if (!script.empty()) {
      WriteFile(dir / "script.txt", script);
      args = "--script script.txt";
    }
    Shell("(" + Game(args, d) + "; echo $? > '" + rc.string() + "') >/dev/null 2>&1 &");
    Shell(d + "timeout 60 xdotool search --sync --onlyvisible --name '^Plodix$' > '" +
          (dir / "window.txt").string() + "'");
    const std::string window = ReadFile(dir / "window.txt");
    const unsigned long id = std::strtoul(window.c_str(), nullptr, 10);
    Shell(d + "xdotool getwindowgeometry " + std::to_string(id) + " > '" +
          (dir / "geometry.txt").string() + "'");
    const std::string geometry = ReadFile(dir / "geometry.txt");
    const auto at = geometry.find("Geometry: ");
    *size = at == std::string::npos ? geometry
                                    : geometry.substr(at + 10, geometry.find('\n', at) - at - 10);
    if (script.empty() && id) SendCloseRequest(id);
    for (int i = 0; i < 1200 && ReadFile(rc).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string text = ReadFile(rc);
    *code = text.empty() ? -1 : std::atoi(text.c_str());
  }

  void SendCloseRequest(unsigned long window) {
    ASSERT_TRUE(plodix::testsupport::SendCloseRequest(display_, window));
  }
  static inline pid_t xvfb_ = -1;
  static inline std::string display_;
};

TEST_F(RealWindow, FirstRunOpensDefaultWindowAndClosesWithCodeZero) {
  std::string size;
  int code;
  WindowSizeAndExit("", &size, &code);
  EXPECT_EQ(size, "1280x720");
  EXPECT_EQ(code, 0) << ReadFile(dir / "err.txt");
  const std::string settings = ReadFile(dir / "Plodix" / "Settings.ini");
  EXPECT_NE(settings.find("Width = 1280"), std::string::npos) << settings;
}

TEST_F(RealWindow, StoredWidthSizesTheClientArea) {
  // A size wider than the virtual display opens the default window.
  const std::pair<const char*, const char*> cases[] = {{"1000", "1000x720"}, {"1921", "1280x720"}};
  for (const auto& [width, expected] : cases) {
    WriteFile(dir / "Plodix" / "Settings.ini",
              std::string("\xEF\xBB\xBF\r\nWidth = ") + width + "\r\n");
    std::string size;
    int code;
    WindowSizeAndExit("2000 quit\n", &size, &code);
    EXPECT_EQ(size, expected);
    EXPECT_EQ(code, 0) << ReadFile(dir / "err.txt");
  }
}

TEST_F(RealWindow, FullScreenCoversTheDisplay) {
  WriteFile(dir / "Plodix" / "Settings.ini", "\xEF\xBB\xBF\r\nWidth = 1000\r\nFullScreen = 1\r\n");
  std::string size;
  int code;
  WindowSizeAndExit("2000 quit\n", &size, &code);
  EXPECT_EQ(size, "1920x1080");  // the virtual display's size, whatever Width says
  EXPECT_EQ(code, 0) << ReadFile(dir / "err.txt");
}

}  // namespace
