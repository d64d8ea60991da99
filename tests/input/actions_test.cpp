#include "input/actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/controllers.h"
#include "input/settings.h"
#include "platform/silent_services.h"
#include "support/fake_platform.h"

namespace plodix {
namespace {

// Pads that count how often a slot is read.
class CountingPads : public FakePads {
 public:
  bool Read(int slot, PadState* out) override {
    ++reads;
    return FakePads::Read(slot, out);
  }
  int reads = 0;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInput();
    Platform platform = Plat();
    platform.pads = &pads_;
    SetPlatform(platform);
  }
  void TearDown() override { ResetInput(); }

  FakePlatform platform_;
  CountingPads pads_;
};

TEST_F(InputTest, OpenControllersNeedsAnAvailablePadService) {
  InitControllers();
  ASSERT_NE(Controllers, nullptr);
  EXPECT_EQ(Controllers->device, &pads_);

  pads_.available = false;
  InitControllers();
  EXPECT_EQ(Controllers, nullptr);

  Platform noPads = Plat();
  noPads.pads = SilentPlatform().pads;
  SetPlatform(noPads);
  InitControllers();
  EXPECT_EQ(Controllers, nullptr);
  EXPECT_EQ(ReadPad(Controllers, 0), nullptr);
}

TEST_F(InputTest, ReadPadSlotsAndBounds) {
  InitControllers();
  pads_.connected[1] = true;
  pads_.state[1].buttons = static_cast<std::int16_t>(kPadY | kPadA);  // widened with its sign
  pads_.state[1].thumbLX = -1.0f;

  for (int index : {-1, 4, 100}) {
    EXPECT_EQ(ReadPad(Controllers, index), nullptr) << index;
  }
  EXPECT_EQ(pads_.reads, 0);  // no device asked for a slot outside 0..3

  EXPECT_EQ(ReadPad(Controllers, 0), nullptr);  // empty slot
  const PadState* pad = ReadPad(Controllers, 1);
  ASSERT_NE(pad, nullptr);
  EXPECT_LT(pad->buttons, 0);
  EXPECT_TRUE(pad->buttons & kPadY);
  EXPECT_TRUE(pad->buttons & kPadA);
  EXPECT_FALSE(pad->buttons & kPadB);
  EXPECT_EQ(pad->thumbLX, -1.0f);
  EXPECT_EQ(pad, &Controllers->pads[1]);

  // A pad pulled out reads as none, and its record is cleared.
  pads_.connected[1] = false;
  EXPECT_EQ(ReadPad(Controllers, 1), nullptr);
  EXPECT_EQ(Controllers->pads[1].buttons, 0);
}

// One reading: keys held, the pad of the slot read (absent = none), player or
// menu reading, the record passed in, and the flags expected in GameAction
// order (Up Down Left Right RotateCW RotateACW Hold Menu).
struct ActionCase {
  const char* name;
  std::vector<int> keys;
  bool padConnected;
  PadState pad;
  bool player;  // Player 2's keys and pad 1; false = menu reading (pad 0)
  std::string before, expected;
};

PadState Stick(float x, float y) {
  PadState p;
  p.thumbLX = x;
  p.thumbLY = y;
  return p;
}

PadState Buttons(std::int32_t bits) {
  PadState p;
  p.buttons = static_cast<std::int16_t>(bits);
  return p;
}

TEST_F(InputTest, ReadActions) {
  const std::string none = "00000000";
  const ActionCase cases[] = {
      {"nothing held", {}, false, {}, true, none, none},
      {"stick up 0.7", {}, true, Stick(0, 0.7f), true, none, none},
      {"stick up exactly 0.8", {}, true, Stick(0, 0.8f), true, none, none},
      {"stick up 0.81", {}, true, Stick(0, 0.81f), true, none, "10000000"},
      {"stick down -0.5", {}, true, Stick(0, -0.5f), true, none, none},
      {"stick down -0.51", {}, true, Stick(0, -0.51f), true, none, "01000000"},
      {"stick left -0.51", {}, true, Stick(-0.51f, 0), true, none, "00100000"},
      {"stick right 0.5", {}, true, Stick(0.5f, 0), true, none, none},
      {"stick right 1", {}, true, Stick(1, 0), true, none, "00010000"},
      {"d-pad", {}, true, Buttons(kPadDpadUp | kPadDpadLeft), true, none, "10100000"},
      {"A X Y buttons", {}, true, Buttons(kPadA | kPadX | kPadY), true, none, "00001110"},
      {"B and Start do nothing in play", {}, true, Buttons(kPadB | kPadStart), true, none, none},
      {"player 2 keys", {200, 208, 203, 205, 72, 71, 73}, false, {}, true, none, "11111110"},
      {"player 1 keys are not player 2's",
       {24, 38, 37, 39, 17, 16, 57},
       false,
       {},
       true,
       none,
       none},
      {"escape pauses", {1}, false, {}, true, none, "00000001"},
      {"return does not pause", {28}, false, {}, true, none, none},
      {"merge keeps set flags", {}, false, {}, true, "00100001", "00100001"},
      {"merge adds new flags", {200}, false, {}, true, "00100000", "10100000"},
      {"menu: both players' arrows", {24, 208, 37, 205}, false, {}, false, none, "11110000"},
      {"menu: confirm keys", {28}, false, {}, false, none, "00000001"},
      {"menu: Q confirms", {16}, false, {}, false, none, "00000001"},
      {"menu: rotate and hold keys", {17, 57, 72, 71, 73}, false, {}, false, none, none},
      {"menu: stick moves nothing", {}, true, Stick(-1, 1), false, none, none},
      {"menu: d-pad", {}, true, Buttons(kPadDpadDown | kPadDpadRight), false, none, "01010000"},
      {"menu: B confirms", {}, true, Buttons(kPadB), false, none, "00000001"},
      {"menu: Start confirms", {}, true, Buttons(kPadStart), false, none, "00000001"},
      {"menu: Y confirms", {}, true, Buttons(kPadY), false, none, "00000001"},
      {"menu: escape does nothing", {1}, false, {}, false, none, none},
  };
  InitControllers();
  PlayerKeys player;
  player.padIndex = 1;
  player.keyUp = 200;
  player.keyDown = 208;
  player.keyLeft = 203;
  player.keyRight = 205;
  player.keyRotateCW = 72;
  player.keyRotateACW = 71;
  player.keyHold = 73;
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.keyboard.ReleaseAll();
    for (int key : c.keys) platform_.keyboard.Press(key);
    pads_.connected = {};
    pads_.state = {};
    const int slot = c.player ? 1 : 0;
    pads_.connected[slot] = c.padConnected;
    pads_.state[slot] = c.pad;
    ActionRecord record;
    for (int i = 0; i < kGameActionCount; ++i) record.flags[i] = c.before[i] == '1';
    const int snapshots = platform_.keyboard.snapshots;
    const ActionRecord result = ReadActions(c.player ? &player : nullptr, &record);
    std::string got;
    for (std::uint8_t f : result.flags) got += f ? '1' : '0';
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(result.flags, record.flags);  // stored into the record passed in
    EXPECT_EQ(platform_.keyboard.snapshots, snapshots + 1);
  }
}

TEST_F(InputTest, KeyCodesOutsideTheKeyboardAreNeverHeld) {
  platform_.keyboard.down.fill(true);  // every key is down
  PlayerKeys player;
  player.keyUp = 300;
  player.keyDown = -1;
  player.keyLeft = 4294967297.0;  // would be code 1 if it wrapped
  player.keyRight = 255.4;        // rounds to 255: held
  player.keyRotateCW = std::nan("");
  player.keyRotateACW = 1e300;
  player.keyHold = 56.5;  // rounds to 56 (halves to even): held
  const ActionRecord r = ReadActions(&player);
  EXPECT_EQ(r[GameAction::Up], 0);
  EXPECT_EQ(r[GameAction::Down], 0);
  EXPECT_EQ(r[GameAction::Left], 0);
  EXPECT_EQ(r[GameAction::Right], 1);
  EXPECT_EQ(r[GameAction::RotateCW], 0);
  EXPECT_EQ(r[GameAction::RotateACW], 0);
  EXPECT_EQ(r[GameAction::Hold], 1);

  platform_.keyboard.ReleaseAll();
  platform_.keyboard.Press(kKeyEscape);
  KeyBindings[kP1Up] = 300;
  KeyBindings[kP2Up] = 4294967297;  // not code 1
  EXPECT_EQ(ReadActions(nullptr)[GameAction::Up], 0);
}

// The keys the page leaves to the game are exactly those a reading acts on:
// every key held alone is in BoundKeys if and only if the menu reading or a
// player's reading (keys from the bindings) reports an action for it.
TEST_F(InputTest, BoundKeysAreTheKeysTheReadingsActOn) {
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    const std::bitset<256> bound = BoundKeys();
    PlayerKeys p1, p2;
    CopyKeyBindings(p1, kP1Up);
    CopyKeyBindings(p2, kP2Up);
    for (int code = 1; code <= 255; ++code) {  // 0 is no key: never reported
      platform_.keyboard.ReleaseAll();
      platform_.keyboard.Press(code);
      const bool acts = PackActions(ReadActions(nullptr)) != 0 ||
                        PackActions(ReadActions(&p1)) != 0 || PackActions(ReadActions(&p2)) != 0;
      const bool listed = bound.test(static_cast<std::size_t>(code));
      EXPECT_EQ(acts, listed) << "key code " << code;
    }
  };
  check("the first-run bindings");
  KeyBindings[kP1Up] = kKeyUp;   // shared with player 2
  KeyBindings[kP1Hold] = 0x21;   // F
  KeyBindings[kP1RotateACW] = kKeyW;  // Q is left to the menus
  KeyBindings[kP2Up] = 300;      // names no key
  KeyBindings[kP2Down] = 4294967297;
  KeyBindings[kP2Hold] = 0;
  check("changed bindings, some naming no key");
}

TEST_F(InputTest, WithoutControllersTheKeyboardAloneDrives) {
  pads_.available = false;
  InitControllers();
  pads_.connected[0] = true;
  pads_.state[0] = Buttons(kPadA);
  platform_.keyboard.Press(kKeyO);
  const ActionRecord r = ReadActions(nullptr);
  EXPECT_EQ(r[GameAction::Up], 1);
  EXPECT_EQ(r[GameAction::Menu], 0);
  EXPECT_EQ(pads_.reads, 0);
}

}  // namespace
}  // namespace plodix
