/*
 * Tests the credits screen on the shared screens fixture. SetUp builds the credits text, Frame
 * holds the given keys and runs one CreditsScreen frame, and that frame returns 1 when the screen
 * leaves. Runs flattens the text's runs into tuples that can be compared. ConfirmLatch carries
 * over between frames: a confirm key already held must be released before a press can leave.
 */
#include <algorithm>
#include <string>
#include <tuple>

#include "screens_fixture.h"

namespace plodix::testing {
namespace {

class CreditsTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    BuildCreditsText();
    // Each test reads CreditsText through Runs, so a missing text stops the test here.
    ASSERT_NE(CreditsText, nullptr);
  }
  int Frame(std::initializer_list<int> keys) {
    Hold(keys);
    return CreditsScreen();
  }
};

// The runs of the text as (line, text, waving, rainbow).
using CreditRun = std::tuple<int, std::u16string, int, int>;
std::vector<CreditRun> Runs() {
  std::vector<CreditRun> runs;
  for (const TextRun& r : CreditsText->runs) {
    runs.emplace_back(r.line, r.text, r.waveOn, r.rainbowOn);
  }
  return runs;
}

TEST_F(CreditsTest, TextNamesTheMakersWithItsEffects) {
  const std::vector<CreditRun> runs = Runs();
  auto has = [&](const CreditRun& run) {
    return std::find(runs.begin(), runs.end(), run) != runs.end();
  };
  EXPECT_TRUE(has({1, u"Credit", 0, 0}));
  EXPECT_TRUE(has({2, u"Font Henny Penny ", 1, 0}));
  EXPECT_TRUE(has({3, u"by Grelvin", 0, 0}));
  EXPECT_TRUE(has({5, u"Music ", 1, 0}));
  EXPECT_TRUE(has({5, u"Kvadex | Kvadex by Vaskel from Morvana", 0, 0}));
  // The square-bracketed tag of the last line waves like any other.
  EXPECT_TRUE(has({6, u"Programmed by Nemoro ", 1, 0}));
  EXPECT_TRUE(has({6, u"https://www.libsdl.org", 0, 1}));
  std::u16string voice;
  for (const CreditRun& r : runs) {
    if (std::get<0>(r) == 4) voice += std::get<1>(r);
  }
  EXPECT_EQ(voice, u"Voice by Jurn from https://github.com/espeak-ng/espeak-ng");
}

TEST_F(CreditsTest, EnteringWithTheConfirmKeyHeldWaitsForANewPress) {
  ConfirmLatch = 1;  // set by the main menu when it opened this screen
  EXPECT_EQ(Frame({kKeyReturn}), 0);
  EXPECT_EQ(Frame({kKeyReturn}), 0);
  // The latch stays set while Return is still held, and it clears on the first frame with no key
  // down.
  EXPECT_EQ(ConfirmLatch, 1);
  EXPECT_EQ(Frame({}), 0);
  EXPECT_EQ(ConfirmLatch, 0);
  EXPECT_EQ(Frame({57}), 1);
  EXPECT_EQ(ConfirmLatch, 1);
}

TEST_F(CreditsTest, OnlyKeyboardKeysFrom0To254Leave) {
  plat.pads.connected[0] = true;
  plat.pads.state[0].buttons = kPadA | kPadB | kPadStart;
  EXPECT_EQ(Frame({}), 0);
  EXPECT_EQ(Frame({255}), 0);
  EXPECT_EQ(ConfirmLatch, 0);
  for (int key : {0, 1, 254}) {
    SCOPED_TRACE(key);
    // Each leaving press sets the latch to 1, which would block the next key in the loop.
    ConfirmLatch = 0;
    EXPECT_EQ(Frame({key}), 1);
  }
}

TEST_F(CreditsTest, SameTextOnEveryVisit) {
  TextObject* const text = CreditsText;
  const std::vector<CreditRun> before = Runs();
  for (int visit = 0; visit < 3; ++visit) {
    Frame({});
    Frame({});
    EXPECT_EQ(Frame({kKeyReturn}), 1);
  }
  // The same object after three visits shows the text was not rebuilt.
  EXPECT_EQ(CreditsText, text);
  EXPECT_EQ(Runs(), before);
  // Drawn each frame; its effects go on from where they were.
  EXPECT_GT(std::next(CreditsText->runs.begin())->wavePhase, 0.0f);
}

}  // namespace
}  // namespace plodix::testing
