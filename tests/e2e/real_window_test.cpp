// The built game in a real window on a virtual X server of the test's own:
// real key presses through the X test extension, screenshots of the screen,
// the process's exit code and the settings file it leaves.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/player.h"
#include "input/settings.h"
#include "platform/png_write.h"

// Last: Xlib defines macros such as Bool and Status.
#include <X11/Xutil.h>

#include "support/prerequisite.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kGame = PLODIX_BINARY_DIR "/plodix";
constexpr int kScreenW = 1280;
constexpr int kScreenH = 720;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Exit code of a shell command, -1 when it did not exit normally.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit code of a child within ms, -1 when it did not exit normally, -2 when
// it was still running (it is killed then).
int WaitExit(pid_t pid, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (Clock::now() < end) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    Sleep(20);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -2;
}

// One screenshot of the whole screen, 0xRRGGBB per pixel.
struct Shot {
  std::vector<std::uint32_t> px;
  bool ok() const { return px.size() == static_cast<std::size_t>(kScreenW) * kScreenH; }
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * kScreenW + x]; }
  // Pixels of the rectangle whose three channels all exceed level.
  int Bright(int x0, int y0, int x1, int y1, int level = 200) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t p = at(x, y);
        const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        if (r > level && g > level && b > level) ++n;
      }
    }
    return n;
  }
  // Pixels of the rectangle that differ from other's by more than 48 in a
  // channel.
  int Changed(const Shot& other, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t a = at(x, y), b = other.at(x, y);
        for (int s : {0, 8, 16}) {
          if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > 48) {
            ++n;
            break;
          }
        }
      }
    }
    return n;
  }
  void Save(const fs::path& path) const {
    if (!ok()) return;
    std::vector<std::uint8_t> rgb(px.size() * 3);
    for (std::size_t i = 0; i < px.size(); ++i) {
      rgb[3 * i] = (px[i] >> 16) & 255;
      rgb[3 * i + 1] = (px[i] >> 8) & 255;
      rgb[3 * i + 2] = px[i] & 255;
    }
    plodix::WritePngFile(path.string(), rgb.data(), kScreenW, kScreenH, 3);
  }
};

// The falling pieces and settled cells of a well as a 10 x 20 grid of
// 26-pixel cells read off the screen: a cell is filled when its centre is a bright, saturated
// colour (the empty well is a dark blue, the ghost piece a dimmed colour).
struct Well {
  bool cell[20][10] = {};
  static Well Read(const Shot& shot, int boardX) {
    Well w;
    for (int row = 0; row < 20; ++row) {
      for (int col = 0; col < 10; ++col) {
        const std::uint32_t p = shot.at(boardX + 26 * col + 13, plodix::kBoardY + 26 * row + 13);
        const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        w.cell[row][col] = std::max({r, g, b}) >= 150;
      }
    }
    return w;
  }
  // Filled cells of the top half (where a new piece falls) as (row, col).
  std::set<std::pair<int, int>> Upper() const {
    std::set<std::pair<int, int>> s;
    for (int row = 0; row < 12; ++row) {
      for (int col = 0; col < 10; ++col) {
        if (cell[row][col]) s.insert({row, col});
      }
    }
    return s;
  }
  int FilledInRow(int row) const {
    int n = 0;
    for (bool c : cell[row]) n += c;
    return n;
  }
  std::string Text() const {
    std::string t;
    for (const auto& row : cell) {
      for (bool c : row) t += c ? '#' : '.';
      t += '\n';
    }
    return t;
  }
};

// Leftmost column of a set of cells, and the shape moved to its corner.
int MinCol(const std::set<std::pair<int, int>>& cells) {
  int m = 99;
  for (const auto& c : cells) m = std::min(m, c.second);
  return m;
}
// Whether the cells form one piece: each reached from the others through
// side-by-side neighbours.
bool Joined(const std::set<std::pair<int, int>>& cells) {
  if (cells.empty()) return false;
  std::set<std::pair<int, int>> reached{*cells.begin()};
  std::vector<std::pair<int, int>> todo{*cells.begin()};
  while (!todo.empty()) {
    const auto [row, col] = todo.back();
    todo.pop_back();
    for (const auto& next : {std::pair{row - 1, col}, std::pair{row + 1, col}, std::pair{row, col - 1},
                             std::pair{row, col + 1}}) {
      if (cells.count(next) && reached.insert(next).second) todo.push_back(next);
    }
  }
  return reached.size() == cells.size();
}
std::set<std::pair<int, int>> Shape(const std::set<std::pair<int, int>>& cells) {
  int r0 = 99, c0 = 99;
  for (const auto& c : cells) r0 = std::min(r0, c.first), c0 = std::min(c0, c.second);
  std::set<std::pair<int, int>> s;
  for (const auto& c : cells) s.insert({c.first - r0, c.second - c0});
  return s;
}

// Xlib, loaded at run time so the tests need no X11 link: screenshots of the
// root window.
class X11 {
 public:
  explicit X11(const std::string& display) {
    lib_ = dlopen("libX11.so.6", RTLD_NOW);
    if (!lib_) return;
    open_ = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(Display*)>(dlsym(lib_, "XCloseDisplay"));
    getImage_ = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned,
                                             unsigned long, int)>(dlsym(lib_, "XGetImage"));
    if (open_ && close_ && getImage_) display_ = open_(display.c_str());
  }
  ~X11() {
    if (display_) close_(display_);
    if (lib_) dlclose(lib_);
  }
  bool ok() const { return display_ != nullptr; }

  Shot Screenshot() {
    Shot shot;
    if (!display_) return shot;
    XImage* image = getImage_(display_, DefaultRootWindow(display_), 0, 0, kScreenW, kScreenH,
                              AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.px.resize(static_cast<std::size_t>(kScreenW) * kScreenH);
    for (int y = 0; y < kScreenH; ++y) {
      for (int x = 0; x < kScreenW; ++x) {
        // XGetPixel is a macro over the image's own function table.
        const unsigned long p = image->f.get_pixel(image, x, y);
        shot.px[static_cast<std::size_t>(y) * kScreenW + x] =
            static_cast<std::uint32_t>(p) & 0xFFFFFF;
      }
    }
    image->f.destroy_image(image);
    return shot;
  }

 private:
  void* lib_ = nullptr;
  Display* display_ = nullptr;
  Display* (*open_)(const char*) = nullptr;
  int (*close_)(Display*) = nullptr;
  XImage* (*getImage_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                       int) = nullptr;
};

// The bytes a first run writes: the default settings file, made in a folder
// of the test's own.
std::string DefaultSettingsBytes(const fs::path& folder) {
  const char* old = std::getenv("APPDATA");
  const std::string saved = old ? old : "";
  setenv("APPDATA", folder.c_str(), 1);
  plodix::ResetSettings();
  plodix::InitSettingsFolder();
  plodix::WriteDefaultSettings();
  const std::string bytes = ReadFile(plodix::SettingsFilePath());
  plodix::ResetSettings();
  if (old) {
    setenv("APPDATA", saved.c_str(), 1);
  } else {
    unsetenv("APPDATA");
  }
  return bytes;
}

class RealWindowGame : public ::testing::Test {
 protected:
  // A 1280 x 720 virtual screen, so the centred default window covers it
  // exactly and the root window's pixels are the game's frame.
  static void SetUpTestSuite() {
    if (Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) return;
    plodix::testsupport::StartXvfb(140 + getpid() % 50, "1280x720x24", &xvfb_, &display_);
  }
  static void TearDownTestSuite() {
    plodix::testsupport::StopXvfb(&xvfb_);
    display_.clear();
  }

  void SetUp() override {
    if (display_.empty()) {
      return plodix::testsupport::MissingPrerequisite(
          "Xvfb and xdotool are needed to play in a real window");
    }
    dir_ = fs::temp_directory_path() /
           ("plodix_e2e_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
    x_ = std::make_unique<X11>(display_);
    ASSERT_TRUE(x_->ok()) << "cannot reach the virtual display " << display_;
  }

  void TearDown() override {
    if (game_ > 0) WaitExit(game_, 0);  // kills a game still running
    game_ = -1;
    x_.reset();
    // The screenshots stay for a look when a test fails or PLODIX_E2E_KEEP is set.
    if (!HasFailure() && !std::getenv("PLODIX_E2E_KEEP")) fs::remove_all(dir_);
  }

  // Starts the game with its settings under dir_/config and waits for its
  // window; the pointer is put over it and the keyboard focus given to it
  // (without a window manager the keys go where the pointer is).
  void StartGame(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {kGame, "--seed", "5"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    game_ = fork();
    if (game_ == 0) {
      chdir(dir_.c_str());
      const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 1);
      dup2(err, 2);
      setenv("DISPLAY", display_.c_str(), 1);
      setenv("APPDATA", (dir_ / "config").c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execv(kGame.c_str(), argv.data());
      _exit(127);
    }
    ASSERT_GT(game_, 0);
    const std::string d = "DISPLAY=" + display_ + " ";
    const fs::path idFile = dir_ / "window.txt";
    Shell(d + "timeout 30 xdotool search --sync --onlyvisible --name '^Plodix$' > '" +
          idFile.string() + "' 2>/dev/null");
    window_ = std::strtoul(ReadFile(idFile).c_str(), nullptr, 10);
    ASSERT_NE(window_, 0u) << "no game window; " << ReadFile(dir_ / "err.txt");
    Shell(d + "xdotool mousemove 640 360 windowfocus --sync " + std::to_string(window_) +
          " 2>/dev/null");
  }

  void XdoTool(const std::string& args) {
    Shell("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
  }

  // Presses a key (an X keysym name) and keeps it down until the screen shows
  // seen() (the game looks at the keyboard once a frame, and a slow frame
  // must not miss a short press), at most maxMs; returns that screenshot.
  // Letting go at once keeps a sideways key short of its 300 ms repeat.
  Shot Hold(const std::string& keysym, const std::string& name,
            const std::function<bool(const Shot&)>& seen, int maxMs = 4000) {
    XdoTool("keydown " + keysym);
    bool reached;
    Shot shot = WaitFor(name, maxMs, seen, &reached);
    XdoTool("keyup " + keysym);
    EXPECT_TRUE(reached) << keysym << " showed nothing (" << name << ".png)";
    Sleep(300);  // a frame that sees the release, even a slow one
    return shot;
  }
  // Return in the main menu: the menu's entries leave the screen.
  void StartChosenGame() {
    Hold("Return", "leaving_menu", [](const Shot& s) { return MenuInk(s) < 300; });
  }

  Shot Screenshot(const std::string& name) {
    Shot shot = x_->Screenshot();
    EXPECT_TRUE(shot.ok()) << "no screenshot " << name;
    shot.Save(dir_ / (name + ".png"));  // kept for a look when the test fails
    return shot;
  }

  // Polls screenshots until ready(shot) holds or ms have passed.
  Shot WaitFor(const std::string& name, int ms, const std::function<bool(const Shot&)>& ready,
               bool* reached) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    Shot shot;
    *reached = false;
    do {
      shot = x_->Screenshot();
      if (shot.ok() && ready(shot)) {
        *reached = true;
        break;
      }
      Sleep(50);
    } while (Clock::now() < end);
    shot.Save(dir_ / (name + ".png"));
    return shot;
  }

  // From start to the main menu with Escape, once the title has begun;
  // checkSkipped: also that the menu came from Escape, not the title's end.
  void SkipTitle(bool checkSkipped = true) {
    bool reached;
    // The loading screen is a still frame; the title animates after it.
    const Shot loading = WaitFor(
        "loading", 10000, [](const Shot& s) { return s.Bright(0, 0, kScreenW, kScreenH) > 500; },
        &reached);
    ASSERT_TRUE(reached) << "the window stays dark";
    // The title begins after the loading screen was seen and, left alone,
    // lasts at least 9.2 s however slowly frames come.
    const auto titleEndsNoSoonerThan = Clock::now() + std::chrono::milliseconds(9200);
    WaitFor(
        "title", 10000,
        [&](const Shot& s) { return s.Changed(loading, 0, 0, kScreenW, kScreenH) > 200; },
        &reached);
    ASSERT_TRUE(reached) << "the title never starts";
    // The menu entries stand at the lower right, where the title draws nothing.
    Hold("Escape", "menu", [](const Shot& s) { return MenuInk(s) > 2000; });
    ASSERT_FALSE(HasFailure()) << "Escape does not leave the title";
    if (checkSkipped) {
      // A menu seen before the title could have ended by itself came from
      // Escape.
      EXPECT_LT(Clock::now(), titleEndsNoSoonerThan) << "the title ran on after Escape";
    }
    Sleep(300);
  }

  static int MenuInk(const Shot& s) { return s.Bright(900, 330, 1250, 700, 180); }

  // Waits for a falling piece wholly in sight in the top rows of the well
  // at boardX (a new piece shows its lower part first; the countdown's "GO !"
  // covers the well while it fades, and a bright spot of its fading letters
  // beside three cells of the piece is no piece of four).
  Well WaitForPiece(const std::string& name, int boardX) {
    bool reached;
    const Shot s = WaitFor(
        name, 8000,
        [&](const Shot& shot) {
          const auto cells = Well::Read(shot, boardX).Upper();
          if (cells.size() != 4 || !Joined(cells)) return false;
          for (const auto& c : cells) {
            if (c.first > 5) return false;
          }
          return true;
        },
        &reached);
    EXPECT_TRUE(reached) << "no piece appears in the well at x " << boardX;
    return Well::Read(s, boardX);
  }

  void ExpectDefaultSettings() {
    const std::string expected = DefaultSettingsBytes(dir_ / "reference");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadFile(dir_ / "config" / "Plodix" / "Settings.ini"), expected)
        << "a game that changed nothing must leave the first-run file as it was";
  }

  static inline pid_t xvfb_ = -1;
  static inline std::string display_;
  fs::path dir_;
  std::unique_ptr<X11> x_;
  pid_t game_ = -1;
  unsigned long window_ = 0;
};

using plodix::kSoloBoardX;
using plodix::kVersusBoardX1;
using plodix::kVersusBoardX2;

TEST_F(RealWindowGame, SoloGameByKeysThenPauseMenuExit) {
  StartGame();
  ASSERT_NO_FATAL_FAILURE(SkipTitle());

  // The menu cursor: player 1's down key moves it, player 2's up key brings it
  // back; the selected entry is drawn larger, so the entries' pixels move.
  const Shot menu0 = Screenshot("menu0");
  auto menuMoved = [&](const Shot& s) { return s.Changed(menu0, 840, 330, 1260, 710) > 1500; };
  Hold("l", "menu1", menuMoved);
  Hold("Up", "menu2", [&](const Shot& s) { return !menuMoved(s); });
  // The highlight settles over a few frames, however slow they come.
  bool settled;
  WaitFor(
      "menu3", 8000, [&](const Shot& s) { return s.Changed(menu0, 840, 330, 1260, 710) < 300; },
      &settled);
  EXPECT_TRUE(settled) << "the cursor did not come back";

  // "Play solo mode": one well in the middle of the screen.
  StartChosenGame();
  const Well start = WaitForPiece("solo0", kSoloBoardX);
  const auto piece0 = start.Upper();
  ASSERT_EQ(piece0.size(), 4u) << start.Text();

  // Left: the same piece further left (a slow machine may see the key
  // held long enough to repeat).
  Hold("k", "solo1_left",
       [&](const Shot& s) { return MinCol(Well::Read(s, kSoloBoardX).Upper()) < MinCol(piece0); });
  const Well moved = Well::Read(Screenshot("solo1_after"), kSoloBoardX);
  const auto piece1 = moved.Upper();
  EXPECT_LT(MinCol(piece1), MinCol(piece0)) << start.Text() << "\n" << moved.Text();
  EXPECT_EQ(Shape(piece1), Shape(piece0)) << moved.Text();

  // Clockwise turn (the first piece of seed 5 is not the square).
  const Well turned = Well::Read(Hold("w", "solo2_turn",
                                      [&](const Shot& s) {
                                        const auto cells = Well::Read(s, kSoloBoardX).Upper();
                                        return cells.size() == 4 && Shape(cells) != Shape(piece1);
                                      }),
                                 kSoloBoardX);
  const auto piece2 = turned.Upper();
  EXPECT_EQ(piece2.size(), 4u) << turned.Text();

  // Hold: the piece goes to the hold box at the left, the next one falls.
  const Shot beforeHold = Screenshot("solo3_before_hold");
  EXPECT_LT(beforeHold.Bright(365, 185, 480, 255, 120), 50) << "hold box not empty at start";
  const Shot held = Hold("space", "solo4_hold", [&](const Shot& s) {
    return s.Changed(beforeHold, 365, 185, 480, 255) > 400;
  });
  const Well afterHold = Well::Read(held, kSoloBoardX);
  EXPECT_NE(Shape(afterHold.Upper()), Shape(piece2)) << afterHold.Text();

  // Hard drop: the piece lies on the floor at once and a new one falls.
  Hold("o", "solo5_drop",
       [](const Shot& s) { return Well::Read(s, kSoloBoardX).FilledInRow(19) > 0; });
  const Well dropped = WaitForPiece("solo6_next", kSoloBoardX);
  EXPECT_GE(dropped.FilledInRow(19), 1) << dropped.Text();
  EXPECT_EQ(dropped.FilledInRow(10) + dropped.FilledInRow(11) + dropped.FilledInRow(12), 0)
      << dropped.Text();

  // Escape pauses: the big white "Game pause" title over the top of the well.
  EXPECT_LT(Screenshot("solo7_playing").Bright(380, 40, 900, 90), 200);
  Hold("Escape", "solo8_paused", [](const Shot& s) { return s.Bright(380, 40, 900, 90) > 2000; });

  // "Exit" is the pause menu's fourth entry: three steps down, then choose;
  // the game ends with exit code 0.
  for (int step = 1; step <= 3; ++step) {
    const Shot before = Screenshot("solo9_pause_menu");
    Hold("l", "solo9_pause_step" + std::to_string(step),
         [&](const Shot& s) { return s.Changed(before, 540, 180, 760, 380) > 300; });
  }
  XdoTool("keydown w");
  const int code = WaitExit(game_, 8000);
  XdoTool("keyup w");
  game_ = -1;
  EXPECT_EQ(code, 0) << ReadFile(dir_ / "err.txt");
  ExpectDefaultSettings();
}

TEST_F(RealWindowGame, VersusKeysMoveTheirOwnWellAndCloseRequestEnds) {
  StartGame();
  ASSERT_NO_FATAL_FAILURE(SkipTitle());
  const Shot menu0 = Screenshot("menu0");
  Hold("Down", "menu1", [&](const Shot& s) {  // "Play VS mode"
    return s.Changed(menu0, 840, 330, 1260, 710) > 1500;
  });
  Sleep(300);
  StartChosenGame();
  const Well left0 = WaitForPiece("vs0_left", kVersusBoardX1);
  const Well right0 = WaitForPiece("vs0_right", kVersusBoardX2);

  // Each player's sideways key moves only the piece of that player's well.
  Hold("k", "vs1_p1_left", [&](const Shot& shot) {
    return MinCol(Well::Read(shot, kVersusBoardX1).Upper()) < MinCol(left0.Upper());
  });
  Shot s = Screenshot("vs1_after");
  const Well left1 = Well::Read(s, kVersusBoardX1);
  const Well right1 = Well::Read(s, kVersusBoardX2);
  EXPECT_LT(MinCol(left1.Upper()), MinCol(left0.Upper())) << left1.Text();
  EXPECT_EQ(MinCol(right1.Upper()), MinCol(right0.Upper())) << right1.Text();

  Hold("Right", "vs2_p2_right", [&](const Shot& shot) {
    return MinCol(Well::Read(shot, kVersusBoardX2).Upper()) > MinCol(right1.Upper());
  });
  s = Screenshot("vs2_after");
  const Well left2 = Well::Read(s, kVersusBoardX1);
  const Well right2 = Well::Read(s, kVersusBoardX2);
  EXPECT_EQ(MinCol(left2.Upper()), MinCol(left1.Upper())) << left2.Text();
  EXPECT_GT(MinCol(right2.Upper()), MinCol(right1.Upper())) << right2.Text();

  // Player 2's hard drop fills the bottom of the right well only.
  s = Hold("Up", "vs3_p2_drop",
           [](const Shot& shot) { return Well::Read(shot, kVersusBoardX2).FilledInRow(19) > 0; });
  EXPECT_EQ(Well::Read(s, kVersusBoardX1).FilledInRow(19), 0);

  // The window's close box ends the game with exit code 0.
  plodix::testsupport::SendCloseRequest(display_, window_);
  EXPECT_EQ(WaitExit(game_, 8000), 0) << ReadFile(dir_ / "err.txt");
  game_ = -1;
  ExpectDefaultSettings();
}

// A versus game between two computer players in a real window, where frames
// take as long as they take, is recorded when the window closes; played
// back headless it ends exactly as it was played.
TEST_F(RealWindowGame, ReplayOfAWindowGamePlaysBackHeadless) {
  StartGame({"--computer", "1:hard", "--computer", "2:normal"});
  ASSERT_NO_FATAL_FAILURE(SkipTitle(false));
  const Shot menu0 = Screenshot("menu0");
  Hold("Down", "menu1", [&](const Shot& s) { return s.Changed(menu0, 840, 330, 1260, 710) > 1500; });
  Sleep(300);
  StartChosenGame();
  // The game is under way once cells show in the left well: the hard
  // computer drops its pieces too soon to catch one whole in the top rows on
  // a loaded machine.
  bool started = false;
  WaitFor(
      "replay_game", 8000,
      [](const Shot& shot) {
        const Well well = Well::Read(shot, kVersusBoardX1);
        int filled = 0;
        for (int row = 0; row < 20; ++row) filled += well.FilledInRow(row);
        return filled >= 4;
      },
      &started);
  ASSERT_TRUE(started) << "no cells in the well at x " << kVersusBoardX1;
  Sleep(8000);  // the computers play
  plodix::testsupport::SendCloseRequest(display_, window_);
  ASSERT_EQ(WaitExit(game_, 8000), 0) << ReadFile(dir_ / "err.txt");
  game_ = -1;
  fs::path recorded;
  for (const auto& entry : fs::directory_iterator(dir_ / "config" / "Plodix" / "Replays")) {
    recorded = entry.path();
  }
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(Shell("APPDATA='" + (dir_ / "other").string() + "' '" + kGame +
                  "' --headless --fast --replay '" + recorded.string() + "' 2>'" +
                  (dir_ / "replay_err.txt").string() + "'"),
            0)
      << ReadFile(dir_ / "replay_err.txt");
}

}  // namespace
