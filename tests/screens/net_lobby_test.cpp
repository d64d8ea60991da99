// The online lobby and its address entry, on fake devices: choosing "Join a
// game", typing an address by keyboard (digits, dots, the colon, Backspace)
// and by pad (up and down turn the character under the cursor), a bad
// address refused on the page, and the way back to the main menu.
#include "screens/net_lobby.h"

#include "input/controllers.h"
#include "input/settings.h"
#include "screens/net_match.h"
#include "screens_fixture.h"

namespace plodix::testing {
namespace {

class NetLobbyTest : public ScreensTest {
 protected:
  // One frame with the keys held, then one with none (a press and release).
  int Tap(int key) {
    Hold({key});
    const int result = OnlineScreen();
    Hold({});
    return result + OnlineScreen();
  }
  int PadTap(std::int32_t button) {
    plat.pads.state[0].buttons = button;
    const int result = OnlineScreen();
    plat.pads.state[0].buttons = 0;
    return result + OnlineScreen();
  }
  static constexpr int kDown = 208, kReturn = 28, kEscape = 1, kBackspace = 14;
};

TEST_F(NetLobbyTest, AnAddressIsTypedByKeyboardAndPadAndABadOneIsRefusedOnThePage) {
  OpenOnlineLobby();
  OnlineScreen();
  Tap(kDown);    // "Join a game"
  Tap(kReturn);  // the address page, cursor after the default address
  EXPECT_EQ(OnlineAddressText(), "127.0.0.1:7788");
  for (int i = 0; i < 14; ++i) Tap(kBackspace);
  EXPECT_EQ(OnlineAddressText(), "");
  // 1 0 . (main keys), 5 (numpad), : (the ; key), 7 7 (numpad and main), and
  // a letter, which types nothing.
  for (int key : {2, 11, 52, 76, 39, 71, 8, 30}) Tap(key);
  ASSERT_EQ(OnlineAddressText(), "10.5:77");
  Tap(kBackspace);
  ASSERT_EQ(OnlineAddressText(), "10.5:7");
  // The pad: up turns the character under the cursor on, down back; at the
  // end of the text up adds a character.
  plat.pads.connected[0] = true;
  InitControllers();
  PadTap(kPadDpadLeft);
  PadTap(kPadDpadUp);  // 7 -> 8
  PadTap(kPadDpadUp);  // 8 -> 9
  PadTap(kPadDpadUp);  // 9 -> .
  PadTap(kPadDpadDown);
  ASSERT_EQ(OnlineAddressText(), "10.5:9");
  PadTap(kPadDpadRight);
  PadTap(kPadDpadUp);  // a new 0 at the end
  PadTap(kPadDpadUp);  // 0 -> 1
  ASSERT_EQ(OnlineAddressText(), "10.5:91");
  // An empty port is no address: joining stays on the page, nothing opened
  // and nothing sent.
  PadTap(kPadDpadRight);
  Tap(kBackspace);
  Tap(kBackspace);
  // Never a join to anything but a bad address from a test.
  ASSERT_EQ(OnlineAddressText(), "10.5:");
  Tap(kReturn);
  EXPECT_EQ(OnlineAddressText(), "10.5:");
  EXPECT_FALSE(OnlineOpen());
  // Escape (or the pad's Back) goes back to the lobby, "Back" to the menu.
  EXPECT_EQ(PadTap(kPadBack), 0);
  Tap(kDown);
  Tap(kDown);
  EXPECT_EQ(Tap(kReturn), 1);
}

// A key that types on the address page only types, whatever menu move it is
// also bound to: ";" (player 1's Right) types ":" without stepping over the
// next character, and a digit bound to a move types its digit.
TEST_F(NetLobbyTest, AKeyThatTypesDoesNotAlsoMoveTheCursor) {
  constexpr int kLeftArrow = 203;
  struct Case {
    int key;           // typed between "1" and "2"
    int bindingIndex;  // a move it is also bound to (-1: the defaults)
    const char* text;  // after "3" is typed next
  };
  const auto defaults = KeyBindings;
  for (const Case& c : {Case{39, -1, "1:32"}, Case{5, kP1Left, "1432"}, Case{6, kP1Down, "1532"},
                        Case{52, kP1Right, "1.32"}}) {
    SCOPED_TRACE(c.key);
    ResetOnlineScreens();
    KeyBindings = defaults;
    if (c.bindingIndex >= 0) KeyBindings[c.bindingIndex] = c.key;
    OpenOnlineLobby();
    OnlineScreen();
    Tap(kDown);
    Tap(kReturn);
    for (int i = 0; i < 14; ++i) Tap(kBackspace);
    Tap(2);
    Tap(3);
    Tap(kLeftArrow);  // the cursor between "1" and "2"
    Tap(c.key);
    Tap(4);
    EXPECT_EQ(OnlineAddressText(), c.text);
  }
}

// What is held when an online page opens was pressed on the screen before
// (the Escape that left a game, the hard drop, the confirm): it acts only
// once let go and pressed again.
TEST_F(NetLobbyTest, KeysHeldWhenAPageOpensActOnlyWhenPressedAgain) {
  // Escape held from the screen before: the page stays until a fresh press
  // (the page after a game left with Escape is covered by the two-process
  // run in tests/net).
  Hold({kEscape});
  OpenOnlineLobby();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(OnlineScreen(), 0) << i;
  Hold({});
  EXPECT_EQ(OnlineScreen(), 0);
  EXPECT_EQ(Tap(kEscape), 1);
  // Down held on arrival does not move the cursor: one press more reaches
  // "Join a game", whose page Return opens.
  Hold({kDown});
  OpenOnlineLobby();
  EXPECT_EQ(OnlineScreen(), 0);
  Hold({});
  OnlineScreen();
  Tap(kDown);
  EXPECT_EQ(Tap(kReturn), 0) << "\"Back\" was chosen";
  Tap(kBackspace);
  EXPECT_EQ(OnlineAddressText(), "127.0.0.1:778") << "not on the address page";
}

// Left and right on the lobby's first page choose who plays this machine's
// side, round the four choices; the choice outlasts the page.
TEST_F(NetLobbyTest, LeftAndRightChooseWhoPlaysThisSide) {
  constexpr int kLeft = 203, kRight = 205;
  OpenOnlineLobby();
  OnlineScreen();
  EXPECT_EQ(OnlineLocalKind(), PlayerKind::kHuman);
  const struct {
    int key;
    PlayerKind then;
  } steps[] = {{kRight, PlayerKind::kEasy}, {kRight, PlayerKind::kNormal},
               {kLeft, PlayerKind::kEasy},  {kLeft, PlayerKind::kHuman},
               {kLeft, PlayerKind::kHard},  {kRight, PlayerKind::kHuman},
               {kLeft, PlayerKind::kHard}};
  for (const auto& step : steps) {
    Tap(step.key);
    EXPECT_EQ(OnlineLocalKind(), step.then);
  }
  EXPECT_EQ(Tap(kEscape), 1);
  EXPECT_EQ(OnlineLocalKind(), PlayerKind::kHard);
}

TEST_F(NetLobbyTest, EscapeLeavesTheLobbyForTheMainMenu) {
  OpenOnlineLobby();
  OnlineScreen();
  EXPECT_EQ(Tap(kEscape), 1);
  EXPECT_FALSE(OnlineOpen());
}

}  // namespace
}  // namespace plodix::testing
