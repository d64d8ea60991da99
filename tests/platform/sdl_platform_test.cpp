// The real SDL services that run without a display: key translation, pad
// normalisation through SDL's virtual joystick, the sound volume scale, the
// window size fallback and the software render screen.
#include "platform/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl_keymap.h"
#include "platform/silent_services.h"
#include "platform/sdl_services.h"

namespace plodix {
namespace {

// Each row pins one SDL scancode to the code the game expects, across letters, digits, function
// keys, keypad and extended keys; a failure prints the scancode's name.
TEST(SdlKeymap, GameKeysTranslateToDirectInputCodes) {
  struct Case {
    SDL_Scancode sdl;
    int dik;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},
      {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_W, 17},
      {SDL_SCANCODE_O, 24},
      {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_K, 37},
      {SDL_SCANCODE_L, 38},
      {SDL_SCANCODE_SEMICOLON, 39},
      {SDL_SCANCODE_SPACE, 57},
      {SDL_SCANCODE_KP_7, 71},
      {SDL_SCANCODE_KP_8, 72},
      {SDL_SCANCODE_KP_9, 73},
      {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_RIGHT, 205},
      {SDL_SCANCODE_DOWN, 208},
      {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_F15, 0x66},
      {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_INSERT, 0xD2},
      {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_HOME, 0xC7},
      {SDL_SCANCODE_END, 0xCF},
      {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_PAGEDOWN, 0xD1},
      {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_LGUI, 0xDB},
      {SDL_SCANCODE_APPLICATION, 0xDD},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DikFromSdlScancode(c.sdl), c.dik) << SDL_GetScancodeName(c.sdl);
  }
}

TEST(SdlKeymap, TableIsOneToOneAndBounded) {
  // No two keys share a code (the ISO hash key is the one alias of the
  // backslash key), and values outside SDL's range give 0.
  int owner[256] = {};
  // Every code must fall in 0..255 so it can index owner, which records the first scancode that
  // claimed a code; a second nonzero claim fails. NONUSHASH and AUDIOMUTE are skipped.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const int dik = DikFromSdlScancode(sc);
    ASSERT_GE(dik, 0);
    ASSERT_LT(dik, 256);
    if (!dik || sc == SDL_SCANCODE_NONUSHASH || sc == SDL_SCANCODE_AUDIOMUTE) continue;
    EXPECT_EQ(owner[dik], 0) << "code " << dik << " for scancodes " << owner[dik] << " and " << sc;
    owner[dik] = sc;
  }
  // -1 and SDL_NUM_SCANCODES lie one below and one past the valid scancodes.
  EXPECT_EQ(DikFromSdlScancode(-1), 0);
  EXPECT_EQ(DikFromSdlScancode(SDL_NUM_SCANCODES), 0);
}

TEST(SdlAudio, VolumeScalesPercentToMixerRange) {
  // Pairs of percent and mixer volume. In-range values follow percent*128/100, e.g. 75 gives 96
  // and 1 gives 1; -5 is clamped to 0 and 250 to 128.
  const int cases[][2] = {{0, 0}, {50, 64}, {100, 128}, {-5, 0}, {250, 128}, {1, 1}, {75, 96}};
  for (const auto& c : cases) EXPECT_EQ(SdlAudio::MixerVolume(c[0]), c[1]) << c[0];
}

TEST(SdlWindow, SizesThatCannotGiveAWindowFallBackToDefault) {
  // Rows are input width and height, then the expected ones. A zero, negative or oversized side
  // resets both sides to 1280x720, e.g. {640, 99999} also loses its 640; sizes that pass, such as
  // 1x1, stay unchanged.
  const int cases[][4] = {{1000, 720, 1000, 720},  {0, 720, 1280, 720},     {1280, -1, 1280, 720},
                          {20000, 720, 1280, 720}, {640, 99999, 1280, 720}, {1, 1, 1, 1}};
  for (const auto& c : cases) {
    int w = c[0], h = c[1];
    SdlWindow::SanitiseSize(&w, &h);
    EXPECT_EQ(w, c[2]);
    EXPECT_EQ(h, c[3]);
  }
}

// SDL with the dummy video driver, for the tests below.
class SdlDummy : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hint must be set before SDL_Init, so video and events can start with no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  // Shutting SDL down after each test gives the next test a fresh SDL state.
  void TearDown() override { SDL_Quit(); }
};

TEST_F(SdlDummy, PadSticksButtonsAndTriggersNormalise) {
  SdlPads pads;
  ASSERT_TRUE(pads.Start()) << SDL_GetError();
  ASSERT_TRUE(pads.Available());
  PadState s;
  // No controller is attached yet, so even slot 0 reads nothing.
  EXPECT_FALSE(pads.Read(0, &s));

  // The virtual controller exposes every controller axis and button. The pads only see it after
  // events are pumped and HandlePendingDeviceEvents runs.
  const int device = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(device);
  ASSERT_NE(joy, nullptr);
  SDL_PumpEvents();
  pads.HandlePendingDeviceEvents();
  ASSERT_TRUE(pads.Read(0, &s)) << "virtual controller not opened: " << SDL_GetError();
  // Only slot 0 is filled, and -1 and 4 are outside the slots, so all three reads fail.
  EXPECT_FALSE(pads.Read(1, &s));
  EXPECT_FALSE(pads.Read(4, &s));
  EXPECT_FALSE(pads.Read(-1, &s));

  struct StickCase {
    Sint16 x, y;
    float lx, ly;
  };
  // The rows show the scaling. Positive raw values divide by 32767 and negative ones by 32768, so
  // -16384 becomes 0.5 once Y is flipped. Both extremes reach exactly 1.
  const StickCase sticks[] = {
      {-32768, 0, -1.0f, 0.0f},
      {32767, 0, 1.0f, 0.0f},
      {0, -32768, 0.0f, 1.0f},
      {0, 32767, 0.0f, -1.0f},  // SDL's y grows downwards
      {16384, -16384, 16384 / 32767.0f, 0.5f},
  };
  // Both sticks get the same raw values, so the right stick must normalise exactly like the left.
  for (const StickCase& c : sticks) {
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, c.x);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, c.y);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_RIGHTX, c.x);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_RIGHTY, c.y);
    SDL_PumpEvents();
    ASSERT_TRUE(pads.Read(0, &s));
    EXPECT_EQ(s.thumbLX, c.lx) << c.x << "," << c.y;
    EXPECT_EQ(s.thumbLY, c.ly) << c.x << "," << c.y;
    EXPECT_EQ(s.thumbRX, c.lx);
    EXPECT_EQ(s.thumbRY, c.ly);
  }

  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  // A trigger at the bottom of the raw range reads 0.0, not a negative value.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  SDL_PumpEvents();
  ASSERT_TRUE(pads.Read(0, &s));
  EXPECT_EQ(s.leftTrigger, 1.0f);
  EXPECT_EQ(s.rightTrigger, 0.0f);

  struct ButtonCase {
    SDL_GameControllerButton button;
    std::int32_t bit;
  };
  // Each button sets one bit in the low 16 bits; 0x0400 and 0x0800 are not produced by any button
  // here.
  const ButtonCase buttons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
      {SDL_CONTROLLER_BUTTON_START, 0x0010},
      {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
      {SDL_CONTROLLER_BUTTON_A, 0x1000},
      {SDL_CONTROLLER_BUTTON_B, 0x2000},
      {SDL_CONTROLLER_BUTTON_X, 0x4000},
      {SDL_CONTROLLER_BUTTON_Y, 0x8000},
  };
  // Each button is released after its read, so the next read shows only the next button's bit.
  for (const ButtonCase& c : buttons) {
    SDL_JoystickSetVirtualButton(joy, c.button, SDL_PRESSED);
    SDL_PumpEvents();
    ASSERT_TRUE(pads.Read(0, &s));
    EXPECT_EQ(s.buttons & 0xFFFF, c.bit) << SDL_GameControllerGetStringForButton(c.button);
    SDL_JoystickSetVirtualButton(joy, c.button, SDL_RELEASED);
  }
  // Y is the word's top bit: widened with its sign, the value is negative.
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_Y, SDL_PRESSED);
  SDL_PumpEvents();
  ASSERT_TRUE(pads.Read(0, &s));
  // The 0xFFFF mask above hid the sign; here the full value is checked.
  EXPECT_LT(s.buttons, 0);
  EXPECT_TRUE(s.buttons & kPadY);

  // Unplugging empties the slot; plugging in again takes the free slot 0.
  SDL_JoystickClose(joy);
  // The virtual joystick is closed before being detached, and the removal is only seen after a
  // pump and HandlePendingDeviceEvents.
  SDL_JoystickDetachVirtual(device);
  SDL_PumpEvents();
  pads.HandlePendingDeviceEvents();
  EXPECT_FALSE(pads.Read(0, &s));
  const int again = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(again, 0);
  SDL_PumpEvents();
  pads.HandlePendingDeviceEvents();
  EXPECT_TRUE(pads.Read(0, &s));
  pads.Stop();
  SDL_JoystickDetachVirtual(again);
}

// Key and button events are pushed by hand, down and up, before a single pump.
TEST_F(SdlDummy, TapShorterThanAFrameIsHeldForThatFrame) {
  // A key and a pad button that went down and up again between two pumps:
  // only their events tell, SDL's state tables say "up" already.
  SdlKeyboard keyboard;
  SdlPads pads;
  ASSERT_TRUE(pads.Start()) << SDL_GetError();
  // The window's pump delivers events to the pads and keyboard given here; one pump is enough to
  // open the attached controller.
  SdlWindow window(&pads, &keyboard);
  const int device = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  window.PumpEvents();
  PadState s;
  ASSERT_TRUE(pads.Read(0, &s));
  // The button event's which must carry this controller's instance ID, not its device index, or
  // the pads would not match it.
  const SDL_JoystickID pad = SDL_JoystickGetDeviceInstanceID(device);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.scancode = SDL_SCANCODE_W;
  SDL_PushEvent(&key);
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  SDL_PushEvent(&key);
  SDL_Event button{};
  button.type = SDL_CONTROLLERBUTTONDOWN;
  button.cbutton.which = pad;
  button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  button.cbutton.state = SDL_PRESSED;
  SDL_PushEvent(&button);
  button.type = SDL_CONTROLLERBUTTONUP;
  button.cbutton.state = SDL_RELEASED;
  SDL_PushEvent(&button);

  window.PumpEvents();
  // Both snapshots in the same frame must still see the tap as held.
  for (int read = 0; read < 2; ++read) {  // every snapshot and read of the frame
    keyboard.Snapshot();
    EXPECT_TRUE(keyboard.KeyDown(17)) << "W, read " << read;
    EXPECT_TRUE(keyboard.AnyKeyDown());
    ASSERT_TRUE(pads.Read(0, &s));
    EXPECT_EQ(s.buttons, kPadA) << "read " << read;
  }
  // The next pump lets the tap go, so the keyboard and pad both read idle.
  window.PumpEvents();  // the next frame
  keyboard.Snapshot();
  EXPECT_FALSE(keyboard.AnyKeyDown());
  ASSERT_TRUE(pads.Read(0, &s));
  EXPECT_EQ(s.buttons, 0);
  EXPECT_FALSE(window.PollCloseRequest());
  pads.Stop();
  SDL_JoystickDetachVirtual(device);
}

// Runs headless with no frame cap; StartSdlPlatform must succeed before SetPlatform installs the
// SDL services.
TEST(SdlPlatform, HeadlessScreenDrawsAndReadsBackAtLogicalSize) {
  SdlOptions options;
  options.headless = true;
  options.frameCap = false;
  ASSERT_TRUE(StartSdlPlatform(options));
  SetPlatform(SdlPlatform());
  const Platform& p = Plat();
  ASSERT_TRUE(p.window && p.render && p.clock && p.keyboard && p.pads && p.audio);
  // A file that fails to load gives sound 0, and playing 0 must do nothing.
  EXPECT_EQ(p.audio->Load("/nonexistent.wav"), 0u);
  p.audio->Play(0, false);  // a missing sound plays silently
  EXPECT_FALSE(p.keyboard->AnyKeyDown());
  ASSERT_TRUE(p.window->Open("Plodix", 1000, 720, false));
  // The render screen opens only after the window; the window asked for 1000x720.
  ASSERT_TRUE(OpenSdlRenderScreen());

  const std::uint8_t texel[4] = {255, 255, 255, 255};
  const TextureId tex = p.render->CreateTexture(1, 1, texel);
  ASSERT_NE(tex, 0u);
  int tw, th;
  EXPECT_TRUE(p.render->TextureSize(tex, &tw, &th));
  EXPECT_EQ(tw, 1);
  // An id that was never created has no size.
  EXPECT_FALSE(p.render->TextureSize(tex + 100, &tw, &th));

  // A red clear, then a green vertex-coloured quad in a viewport at (100, 50).
  p.render->BeginViewport({0, 0, 1280, 720}, 0x000000FFu);
  p.render->BeginViewport({100, 50, 400, 300}, 0x00FF0000u);  // blue viewport
  // The quad spans 10..110 in viewport coordinates, so in screen pixels it covers 110..210 across
  // and 60..160 down.
  const Vertex quad[4] = {{10, 10, 0, 255, 0, 255, 0, 0},
                          {110, 10, 0, 255, 0, 255, 1, 0},
                          {110, 110, 0, 255, 0, 255, 1, 1},
                          {10, 110, 0, 255, 0, 255, 0, 1}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  p.render->DrawTriangles(tex, quad, 4, idx, 6);
  p.render->Present();
  std::vector<std::uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(p.render->ReadPixels(&px, &w, &h));
  // Readback is at the logical 1280x720, not the 1000-wide window that was opened.
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 720);
  auto at = [&](int x, int y) {
    // Pixels are 4 bytes each, row by row. at packs the first three bytes low to high, so red
    // reads 0x0000FF, matching the clear colour's byte order.
    const std::uint8_t* q = &px[(static_cast<std::size_t>(y) * w + x) * 4];
    return std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16;
  };
  EXPECT_EQ(at(5, 5), 0x0000FFu);      // red outside the viewport
  EXPECT_EQ(at(105, 55), 0xFF0000u);   // blue inside it
  EXPECT_EQ(at(160, 110), 0x00FF00u);  // green quad, offset by the viewport
  // The viewport ends at (500, 350), so (600, 400) shows the red clear.
  EXPECT_EQ(at(600, 400), 0x0000FFu);
  p.render->FreeTexture(tex);
  // Once freed, the texture id reports no size.
  EXPECT_FALSE(p.render->TextureSize(tex, &tw, &th));
  EXPECT_GE(p.clock->Milliseconds(), 0);
  EXPECT_FALSE(p.window->PollCloseRequest());
  // Stopping puts the silent services back in place, as the next check shows.
  StopSdlPlatform();
  EXPECT_EQ(Plat().window, SilentPlatform().window);
  StopSdlPlatform();  // twice is harmless
}

}  // namespace
}  // namespace plodix
