#include <string>

#include "screens/net_lobby.h"
#include "screens_fixture.h"
#include "platform/key_codes.h"

namespace plodix::testing {
namespace {


class MainMenuTest : public ScreensTest {
 protected:
  int Frame(std::initializer_list<int> keys) {
    Hold(keys);
    plat.clock.now += 16;
    return MainMenuScreen();
  }
};

TEST_F(MainMenuTest, CursorMovesOneEntryPerPressAndDoesNotWrap) {
  struct {
    std::initializer_list<int> keys;
    std::int64_t index;
  } const steps[] = {
      {{kKeyUp}, 0},   {{}, 0}, {{kKeyDown}, 1}, {{kKeyDown}, 1}, {{kKeyDown}, 1}, {{}, 1},
      {{kKeyDown}, 2}, {{}, 2}, {{kKeyDown}, 3}, {{}, 3},         {{kKeyDown}, 4}, {{}, 4},
      {{kKeyDown}, 4}, {{}, 4}, {{kKeyO}, 3},    {{kKeyO}, 3},    {{}, 3},         {{kKeyUp}, 2},
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(n++);
    EXPECT_EQ(Frame(s.keys), 0);
    EXPECT_EQ(MainMenuIndex, s.index);
    EXPECT_EQ(MenuSelection, s.index);
  }
}

std::u16string RunsOfLine(const TextObject* text, int line) {
  std::u16string all;
  for (const TextRun& r : text->runs) {
    if (r.line == line) all += r.text;
  }
  return all;
}

TEST_F(MainMenuTest, DescriptionAndShakeSettingsPerEntry) {
  struct {
    std::u16string text;
    int wave, shake, blink;
    float shakeStep;
    int shakeAmplitude;
  } const cases[] = {
      {u"Classic mode", 1, 0, 0, 0, 0},
      {u"Versus mode", 1, 0, 0, 0, 0},
      {u"Game & display setting", 0, 1, 0, 1, 10},
      {u"See credit", 0, 0, 1, 0, 0},
      {u"Will you realy leave me ?", 0, 1, 0, 1, 1},
  };
  for (std::int64_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    MainMenuIndex = i;
    BuildMenuDescription();
    ASSERT_NE(MenuDescription, nullptr);
    EXPECT_EQ(RunsOfLine(MenuDescription, 1), u"PLODIX 2");
    EXPECT_EQ(RunsOfLine(MenuDescription, 2), c.text);
    const TextRun& last = MenuDescription->runs.back();
    EXPECT_EQ(last.scale, 0.6f);
    EXPECT_EQ(last.waveOn, c.wave);
    EXPECT_EQ(last.shakeOn, c.shake);
    EXPECT_EQ(last.blinkMode, c.blink);
    EXPECT_EQ(last.shakeStep, c.shakeStep);
    EXPECT_EQ(last.shakeAmplitude, c.shakeAmplitude);
  }
  // Rebuilding frees the old description.
  EXPECT_EQ(TextObjects().size(), 1u);
}

TEST_F(MainMenuTest, MovingTheCursorRebuildsTheDescription) {
  Frame({});
  Frame({kKeyDown});
  EXPECT_EQ(RunsOfLine(MenuDescription, 2), u"Versus mode");
}

TEST_F(MainMenuTest, WhatIsQueuedShowsWithTheNextRender) {
  Frame({});
  ASSERT_FALSE(Queued(MainFont).empty());
  for (const auto& call : plat.render.frame) EXPECT_NE(call.texture, MainFont->atlasTexture);
  const std::size_t queued = Queued(MainFont).size();
  Frame({});
  bool drawn = false;
  for (const auto& call : plat.render.frame) {
    if (call.texture == MainFont->atlasTexture) {
      drawn = true;
      EXPECT_EQ(call.vertices.size(), queued * 4);
    }
  }
  EXPECT_TRUE(drawn);
}

TEST_F(MainMenuTest, MenuActionActsOnTheSelectedEntry) {
  struct {
    std::int64_t index;
    int key;
    int result;
    int gameMode;
    int exits;
    int latch;
  } const cases[] = {
      {0, kKeyReturn, 1, 1, 0, 0}, {1, kKeyQ, 1, 2, 0, 0},      {2, kKeyReturn, 2, 0, 0, 1},
      {3, kKeyQ, 3, 0, 0, 1},      {4, kKeyReturn, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    GameMode = 0;
    exits = 0;
    ConfirmLatch = 0;
    MainMenuIndex = c.index;
    Frame({});
    EXPECT_EQ(Frame({c.key}), c.result);
    EXPECT_EQ(GameMode, c.gameMode);
    EXPECT_EQ(exits, c.exits);
    EXPECT_EQ(ConfirmLatch, c.latch);
    if (c.result == 1) {
      EXPECT_EQ(MenuDescription, nullptr);
    } else {
      EXPECT_NE(MenuDescription, nullptr);
    }
  }
}

TEST_F(MainMenuTest, ConfirmHeldAcrossScreensActsOnce) {
  // Main menu -> options with Return held: the options screen ignores it.
  MainMenuIndex = 2;
  EXPECT_EQ(Frame({kKeyReturn}), 2);
  Hold({kKeyReturn});
  EXPECT_EQ(OptionsScreen(), 0);
  EXPECT_EQ(ResolutionIndex, 0);
  // Back from options with Return held: the main menu ignores it.
  OptionsCursor = 2;
  Hold({});
  EXPECT_EQ(OptionsScreen(), 0);
  Hold({kKeyReturn});
  EXPECT_EQ(OptionsScreen(), 1);
  EXPECT_EQ(Frame({kKeyReturn}), 0);
  EXPECT_EQ(Frame({kKeyReturn}), 0);
  EXPECT_EQ(Frame({}), 0);
  EXPECT_EQ(Frame({kKeyReturn}), 2);

  // Back from a game's "Main menu": the game set the latch and cursor 0.
  ConfirmLatch = 1;
  MainMenuIndex = 0;
  GameMode = 0;
  EXPECT_EQ(Frame({kKeyQ}), 0);
  EXPECT_EQ(GameMode, 0);
  EXPECT_EQ(Frame({}), 0);
  EXPECT_EQ(Frame({kKeyQ}), 1);
  EXPECT_EQ(GameMode, 1);
}

// Left and Right on the versus entry choose its opponent (and only there);
// choosing the entry starts the game against it. Untouched, it is another
// person, as it always was.
TEST_F(MainMenuTest, VersusEntryChoosesItsOpponent) {
  constexpr int kKeyLeft = 203, kKeyRight = 205;  // player 2's Left and Right
  struct {
    std::initializer_list<int> keys;
    int opponent;
  } const steps[] = {
      {{kKeyRight}, 0},  // on "Play solo mode": nothing
      {{}, 0},          {{kKeyDown}, 0}, {{}, 0}, {{kKeyRight}, 1}, {{kKeyRight}, 1},
      {{}, 1},          {{kKeyRight}, 2}, {{}, 2}, {{kKeyRight}, 3}, {{}, 3},
      {{kKeyRight}, 4}, {{}, 4},  // "Online game"
      {{kKeyRight}, 0},  // round to the start
      {{}, 0},          {{kKeyLeft}, 4}, {{}, 4}, {{kKeyLeft}, 3}, {{}, 3},
  };
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(n++);
    EXPECT_EQ(Frame(step.keys), 0);
    EXPECT_EQ(VersusOpponentIndex(), step.opponent);
  }
  EXPECT_EQ(RunsOfLine(MenuDescription, 2), u"Versus mode");
  EXPECT_EQ(Frame({kKeyReturn}), 1);
  EXPECT_EQ(GameMode, kModeVersus);
  EXPECT_EQ(PlayerKinds[1], PlayerKind::kHard);
  EXPECT_EQ(PlayerKinds[0], PlayerKind::kHuman);

  ResetMainMenu();
  PlayerKinds = {PlayerKind::kHuman, PlayerKind::kHard};
  EXPECT_EQ(VersusOpponentIndex(), 0);
  MainMenuIndex = 1;
  ConfirmLatch = 0;
  Frame({});
  EXPECT_EQ(Frame({kKeyReturn}), 1);
  EXPECT_EQ(PlayerKinds[1], PlayerKind::kHuman) << "the entry's choice, not what was there";

  // "Online game" opens the online lobby instead of starting a game.
  ResetMainMenu();
  SetVersusOpponent(PlayerKind::kOnline);
  MainMenuIndex = 1;
  ConfirmLatch = 0;
  GameMode = 0;
  Frame({});
  EXPECT_EQ(Frame({kKeyReturn}), 5);
  EXPECT_EQ(GameMode, 0) << "no game was set up";
}

// The online lobby's list shares the menu highlight: back from its "Back"
// (the third entry), the main menu must highlight the entry its cursor is
// on, the one Return acts on, not the lobby's third.
TEST_F(MainMenuTest, BackFromTheLobbyHighlightsTheEntryReturnActsOn) {
  SetVersusOpponent(PlayerKind::kOnline);
  MainMenuIndex = 1;
  SelectMenuEntry(1, false);
  Frame({});
  ASSERT_EQ(Frame({kKeyReturn}), 5);
  for (std::initializer_list<int> keys : {std::initializer_list<int>{}, {kKeyDown}, {}, {kKeyDown}, {}}) {
    Hold(keys);
    ASSERT_EQ(OnlineScreen(), 0);
  }
  Hold({kKeyReturn});
  ASSERT_EQ(OnlineScreen(), 1);
  ASSERT_EQ(MenuSelection, 2) << "the lobby's \"Back\" was highlighted";
  EXPECT_EQ(Frame({kKeyReturn}), 0);
  EXPECT_EQ(MainMenuIndex, 1);
  EXPECT_EQ(MenuSelection, 1);
  EXPECT_EQ(Frame({}), 0);
  EXPECT_EQ(MenuSelection, 1);
  EXPECT_EQ(Frame({kKeyReturn}), 5) << "the highlighted entry acts";
}

}  // namespace
}  // namespace plodix::testing
