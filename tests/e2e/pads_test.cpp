// Game controllers end to end, in-process: SDL's virtual joysticks, opened as
// game controllers by the real SDL pad service, drive the menu and a versus
// game through the app's own frame (headless window, software renderer, a
// stepped clock and a fake keyboard); a pad is unplugged mid-game.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/dump.h"
#include "app/state.h"
#include "effects/effects.h"
#include "effects/menu_list.h"
#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "game/player.h"
#include "input/actions.h"
#include "input/controllers.h"
#include "input/settings.h"
#include "support/fake_platform.h"
#include "media/media.h"
#include "platform/sdl_platform.h"
#include "scene/scene.h"
#include "screens/credits.h"
#include "screens/main_menu.h"
#include "screens/options.h"
#include "screens/title.h"
#include "tween/curves.h"
#include "tween/tween.h"
#include "platform/key_codes.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

// A virtual controller: every button and axis of SDL's game controller.
struct VirtualPad {
  int device = -1;
  SDL_Joystick* joystick = nullptr;
  bool Attach() {
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0) return false;
    joystick = SDL_JoystickOpen(device);
    return joystick != nullptr;
  }
  // Pulled out: SDL reports the removal and the pad service frees the slot.
  void Detach() {
    if (!joystick) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        SDL_JoystickDetachVirtual(i);
        return;
      }
    }
  }
};

class PadsInGame : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("plodix_pads_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("APPDATA", dir_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    // The media folder is made beside the game in the build folder.
    ASSERT_EQ(chdir(PLODIX_BINARY_DIR), 0);

    ResetAll();
    SdlOptions options;
    options.headless = true;
    options.frameCap = false;
    options.seedGiven = true;
    options.seed = 5;
    ASSERT_TRUE(StartSdlPlatform(options)) << SDL_GetError();
    // The frame and the pads stay real; time and keys are the test's.
    Platform platform = SdlPlatform();
    platform.clock = &clock_;
    platform.keyboard = &keyboard_;
    SetPlatform(platform);
    ASSERT_TRUE(Plat().pads && Plat().pads->Available()) << "no controller subsystem";
    SetExitHandler([] {});

    ASSERT_TRUE(pad0_.Attach()) << SDL_GetError();
    ASSERT_TRUE(pad1_.Attach()) << SDL_GetError();
    StartUp();
    Frames(2);
    ASSERT_NE(Controllers, nullptr);
    ASSERT_NE(ReadPad(Controllers, 0), nullptr) << "pad 0 not opened as a controller";
    ASSERT_NE(ReadPad(Controllers, 1), nullptr) << "pad 1 not opened as a controller";
  }

  void TearDown() override {
    pad0_.Detach();
    pad1_.Detach();
    Shutdown();
    ResetAll();
    fs::remove_all(dir_);
  }

  // The process-wide state of every part of the game, as at program start,
  // so each test starts the app afresh.
  static void ResetAll() {
    // The fonts StartUp loaded live as long as the game; a test lets go of
    // their records (the scene that draws them is reset with the rest).
    for (BitmapFont* font : {LoadingFont, MainFont, ShadowFont}) delete font;
    ResetAllState();
  }

  // Runs n frames of the app at 60 Hz; false once the loop would end.
  bool Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ++frame_;
      clock_.now = static_cast<std::int64_t>(std::nearbyint(frame_ * 1000.0 / 60));
      if (RunFrame() != FrameResult::kContinue) return false;
    }
    return true;
  }
  // Runs frames until done() or limit frames have passed.
  template <typename F>
  bool FramesUntil(int limit, F done) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (!Frames(1)) return false;
    }
    return done();
  }
  // A button held for four frames, then let go for four.
  void Press(VirtualPad& pad, SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(pad.joystick, button, SDL_PRESSED);
    Frames(4);
    SDL_JoystickSetVirtualButton(pad.joystick, button, SDL_RELEASED);
    Frames(4);
  }
  void Stick(VirtualPad& pad, Sint16 x) {
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, x);
    Frames(4);
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    Frames(4);
  }
  void SkipTitle() {
    keyboard_.Press(kKeyEscape);
    ASSERT_TRUE(FramesUntil(600, [] { return AppState == kAppMainMenu; }));
    keyboard_.Release(kKeyEscape);
    Frames(10);
  }
  void Key(int code) {
    keyboard_.Press(code);
    Frames(4);
    keyboard_.Release(code);
    Frames(4);
  }

  fs::path dir_;
  FakeClock clock_;
  FakeKeyboard keyboard_;
  VirtualPad pad0_, pad1_;
  std::int64_t frame_ = 0;
};

TEST_F(PadsInGame, TwoPadsDriveMenuAndVersusAndUnpluggingLeavesTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(SkipTitle());

  // Pad 0's d-pad moves the menu cursor; A chooses "Play VS mode".
  ASSERT_EQ(MainMenuIndex, 0);
  Press(pad0_, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(MainMenuIndex, 1);
  Press(pad0_, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(MainMenuIndex, 2);
  Press(pad0_, SDL_CONTROLLER_BUTTON_DPAD_UP);
  ASSERT_EQ(MainMenuIndex, 1);
  Press(pad0_, SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(AppState, kAppGame);
  ASSERT_EQ(GameMode, kModeVersus);
  ASSERT_TRUE(FramesUntil(300, [] { return GameState == kStatePlaying; })) << "no countdown end";
  Frames(2);

  // Each pad moves its own player's piece only.
  struct Step {
    VirtualPad* pad;
    SDL_GameControllerButton button;
    int dx1, dx2;
  };
  const Step steps[] = {
      {&pad0_, SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0},
      {&pad1_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 1},
      {&pad1_, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, -1},
      {&pad0_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, 0},
  };
  for (const Step& s : steps) {
    const int x1 = Player1.pieceX, x2 = Player2.pieceX;
    Press(*s.pad, s.button);
    EXPECT_EQ(int{Player1.pieceX}, x1 + s.dx1) << SDL_GameControllerGetStringForButton(s.button);
    EXPECT_EQ(int{Player2.pieceX}, x2 + s.dx2) << SDL_GameControllerGetStringForButton(s.button);
  }

  // A turns (the square has nothing to show), Y holds; player 1's well is
  // left alone by pad 1.
  const PieceShape before1 = Player1.cells;
  const PieceShape before2 = Player2.cells;
  Press(pad1_, SDL_CONTROLLER_BUTTON_A);
  if (Player2.pieceId != kPieceO) {
    EXPECT_NE(std::memcmp(&Player2.cells, &before2, sizeof before2), 0) << "A did not turn";
  }
  EXPECT_EQ(std::memcmp(&Player1.cells, &before1, sizeof before1), 0);
  const int first1 = Player1.pieceId;
  ASSERT_LT(Player1.holdId, 0);
  Press(pad0_, SDL_CONTROLLER_BUTTON_Y);
  EXPECT_EQ(int{Player1.holdId}, first1) << "Y did not hold";
  EXPECT_LT(Player2.holdId, 0);

  // Pad 1 is pulled out mid-game: the game goes on, player 2 plays on with
  // the keyboard, pad 0 keeps its slot and its player.
  pad1_.Detach();
  ASSERT_TRUE(Frames(30));
  EXPECT_EQ(ReadPad(Controllers, 1), nullptr);
  ASSERT_NE(ReadPad(Controllers, 0), nullptr);
  ASSERT_EQ(AppState, kAppGame);
  ASSERT_EQ(GameState, kStatePlaying);
  int x2 = Player2.pieceX;
  Key(kKeyLeft);
  EXPECT_EQ(int{Player2.pieceX}, x2 - 1);
  int x1 = Player1.pieceX;
  Press(pad0_, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(int{Player1.pieceX}, x1 - 1);

  // Then pad 0 too: player 1 goes on with the keyboard.
  pad0_.Detach();
  ASSERT_TRUE(Frames(30));
  EXPECT_EQ(ReadPad(Controllers, 0), nullptr);
  x1 = Player1.pieceX;
  Key(kKeyK);
  EXPECT_EQ(int{Player1.pieceX}, x1 - 1);
  EXPECT_EQ(GameState, kStatePlaying);
}

TEST_F(PadsInGame, BothPadsDriveTheOneWellOfASoloGame) {
  ASSERT_NO_FATAL_FAILURE(SkipTitle());
  Press(pad0_, SDL_CONTROLLER_BUTTON_START);  // "Play solo mode"
  ASSERT_EQ(AppState, kAppGame);
  ASSERT_EQ(GameMode, kModeSolo);
  ASSERT_TRUE(FramesUntil(300, [] { return GameState == kStatePlaying; }));
  Frames(2);

  int x = Player1.pieceX;
  Press(pad1_, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(int{Player1.pieceX}, x - 1) << "pad 1's d-pad";
  Stick(pad0_, 32767);
  EXPECT_EQ(int{Player1.pieceX}, x) << "pad 0's stick";
  Stick(pad1_, -32768);
  EXPECT_EQ(int{Player1.pieceX}, x - 1) << "pad 1's stick";

  // Pad 1 holds; pad 0, pulled out, leaves pad 1 in its slot and in play.
  const int first = Player1.pieceId;
  Press(pad1_, SDL_CONTROLLER_BUTTON_Y);
  EXPECT_EQ(int{Player1.holdId}, first);
  pad0_.Detach();
  ASSERT_TRUE(Frames(30));
  ASSERT_NE(ReadPad(Controllers, 1), nullptr);
  x = Player1.pieceX;
  Press(pad1_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(int{Player1.pieceX}, x + 1);
  EXPECT_EQ(GameState, kStatePlaying);
}

}  // namespace
}  // namespace plodix
