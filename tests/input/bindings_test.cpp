// Rebinding keys and pad buttons, their names, and the pad buttons reaching
// the action reading.
#include <gtest/gtest.h>

#include <string>

#include "input/actions.h"
#include "input/controllers.h"
#include "input/key_names.h"
#include "input/settings.h"
#include "support/fake_platform.h"

namespace plodix {
namespace {

// Input globals are reset before and after each test, so bindings changed by one test do not carry
// into the next.
class BindingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInput(); }
  void TearDown() override { ResetInput(); }
  FakePlatform platform_;
};

// One player's seven keys as names, in file order, to compare at a glance.
std::string KeysOf(int player) {
  std::string names;
  // kP2Up is used as the count of keys per player, since it is player 2's first index: player p's
  // keys start at p * kP2Up.
  for (int i = 0; i < kP2Up; ++i) names += (i ? "," : "") + KeyName(KeyBindings[player * kP2Up + i]);
  return names;
}

std::string PadOf(int player) {
  std::string names;
  // Pad bindings use the same layout, kPadActionsPerPlayer entries for each player.
  for (int i = 0; i < kPadActionsPerPlayer; ++i)
    names += (i ? "," : "") + PadButtonName(PadBindings[player * kPadActionsPerPlayer + i]);
  return names;
}

// Giving an action a key that the same player already uses swaps the two actions' keys. For
// example, binding player 1's left (action 2) to L moves K to soft drop. A key of the other player
// is shared instead. Escape, codes 0 and 256, a seventh index and a third player are refused and
// change nothing.
TEST_F(BindingsTest, KeysBindSwapWithinAPlayerAndRefuseEscape) {
  // Defaults: hard drop, soft drop, left, right, clockwise, anticlockwise, hold.
  const std::string p1 = "O,L,K,Semicolon,W,Q,Space";
  const std::string p2 = "Up arrow,Down arrow,Left arrow,Right arrow,Numpad 8,Numpad 7,Numpad 9";
  struct Case {
    const char* name;
    int player, action;
    std::int64_t code;
    BindResult result;
    std::string p1, p2;
  } const cases[] = {
      {"a free key", 0, 2, 0x1E, BindResult::kBound, "O,L,A,Semicolon,W,Q,Space", p2},
      {"own soft drop key swaps", 0, 2, 0x26, BindResult::kSwapped,
       "O,K,L,Semicolon,W,Q,Space", p2},
      {"own key swaps, player 2", 1, 6, 0xC8, BindResult::kSwapped, p1,
       "Numpad 9,Down arrow,Left arrow,Right arrow,Numpad 8,Numpad 7,Up arrow"},
      {"the key it has", 0, 4, 0x11, BindResult::kUnchanged, p1, p2},
      {"the other player's key is shared, not swapped", 1, 0, 0x18, BindResult::kBound, p1,
       "O,Down arrow,Left arrow,Right arrow,Numpad 8,Numpad 7,Numpad 9"},
      {"Return may be bound", 0, 6, 0x1C, BindResult::kBound, "O,L,K,Semicolon,W,Q,Return", p2},
      {"Q moves to another action", 0, 4, 0x10, BindResult::kSwapped,
       "O,L,K,Semicolon,Q,W,Space", p2},
      {"Escape refused", 0, 0, 0x01, BindResult::kRefused, p1, p2},
      {"code 0 refused", 0, 0, 0, BindResult::kRefused, p1, p2},
      {"code 256 refused", 1, 0, 256, BindResult::kRefused, p1, p2},
      {"no eighth action", 0, 7, 0x1E, BindResult::kRefused, p1, p2},
      {"no third player", 2, 0, 0x1E, BindResult::kRefused, p1, p2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the default bindings, so swaps in one case cannot affect another.
    ResetSettings();
    EXPECT_EQ(BindKey(c.player, c.action, c.code), c.result);
    EXPECT_EQ(KeysOf(0), c.p1);
    EXPECT_EQ(KeysOf(1), c.p2);
  }
}

// Both players' pad defaults are A, X, Y. Start, Back, the d-pad and any mask with more than one
// bit are refused.
TEST_F(BindingsTest, PadButtonsBindSwapAndKeepMenuButtons) {
  const std::string fixed = "A,X,Y";
  struct Case {
    const char* name;
    int player, action;
    std::int64_t button;
    BindResult result;
    std::string p1, p2;
  } const cases[] = {
      {"a free button", 0, 2, kPadRightShoulder, BindResult::kBound, "A,X,RB", fixed},
      {"own button swaps", 1, 0, kPadY, BindResult::kSwapped, fixed, "Y,X,A"},
      {"B", 0, 0, kPadB, BindResult::kBound, "B,X,Y", fixed},
      {"stick press", 1, 1, kPadLeftThumb, BindResult::kBound, fixed, "A,Left stick press,Y"},
      {"Start stays for menus", 0, 0, kPadStart, BindResult::kRefused, fixed, fixed},
      {"Back stays for menus", 0, 0, kPadBack, BindResult::kRefused, fixed, fixed},
      {"the d-pad moves", 0, 0, kPadDpadUp, BindResult::kRefused, fixed, fixed},
      {"two buttons at once", 0, 0, kPadA | kPadB, BindResult::kRefused, fixed, fixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    EXPECT_EQ(BindPadButton(c.player, c.action, c.button), c.result);
    EXPECT_EQ(PadOf(0), c.p1);
    EXPECT_EQ(PadOf(1), c.p2);
  }

  // Each pad slot reads its own player's buttons at once.
  ResetSettings();
  // Player 2's action 2 (Hold) becomes B, while player 1 keeps Y.
  ASSERT_EQ(BindPadButton(1, 2, kPadB), BindResult::kBound);
  InitControllers();
  platform_.pads.connected[1] = true;
  PlayerKeys player2;
  player2.padIndex = 1;
  platform_.pads.state[1].buttons = kPadB;
  // Slot 1 reads player 2's new binding at once: B gives Hold, and the old Y no longer does.
  EXPECT_EQ(ReadActions(&player2)[GameAction::Hold], 1);
  platform_.pads.state[1].buttons = kPadY;
  EXPECT_EQ(ReadActions(&player2)[GameAction::Hold], 0);
  PlayerKeys player1;  // slot 0 keeps player 1's Y
  platform_.pads.connected[0] = true;
  platform_.pads.state[0].buttons = kPadY;
  // Slot 0 is read with player 1's bindings, where Y still means Hold.
  EXPECT_EQ(ReadActions(&player1)[GameAction::Hold], 1);
}

// Codes without a name are shown as "Key" plus the decimal code (0x54 gives "Key 84", 0 gives "Key
// 0"), and codes outside 0 to 255 are shown as "None".
TEST_F(BindingsTest, KeyNames) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0xCB, "Left arrow"}, {0x48, "Numpad 8"}, {0x25, "K"},      {0x39, "Space"},
      {0x9C, "Numpad Enter"}, {0x27, "Semicolon"}, {0x1C, "Return"}, {0x54, "Key 84"},
      {0, "Key 0"},         {256, "None"},      {-1, "None"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(KeyName(code), name) << code;
}

}  // namespace
}  // namespace plodix
