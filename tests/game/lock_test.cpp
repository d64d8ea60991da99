// Locking, clearing, scoring, levels, the collapse and the score display.
#include "game/lock.h"

#include <cmath>

#include "effects/hud.h"
#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "game/queue.h"
#include "rules_fixture.h"

namespace plodix {
namespace {

TEST_F(RulesTest, UprightIClearsRowsTwentyAndTwentyTwoThenTheWellCollapses) {
  FillRow(Player1, 22, {0});
  FillRow(Player1, 21, {0, 5});
  FillRow(Player1, 20, {0});
  Block(Player1, 2, 19);
  Block(Player1, 8, 18);
  Place(Player1, kPieceI, 0, 21);  // rows 19 to 22 of column 0
  ASSERT_TRUE(LockPiece(Player1, F()));
  EXPECT_EQ(SoundsPlayed(kStickSound), 1);
  ClearLines(Player1, F());
  EXPECT_EQ(Player1.clearedRows, (RowList{22, 20}));
  EXPECT_EQ(Player1.lines, 2);
  EXPECT_EQ(Player1.score, 100);
  EXPECT_EQ(Player1.clearing, 1);
  EXPECT_EQ(EffectsOfKind(kEffectLineClear), 1);
  for (int c = 0; c < kWellColumns; ++c) {
    EXPECT_EQ(Player1.board[c][22].code, kCellEmpty);
    EXPECT_EQ(Player1.board[c][20].code, kCellEmpty);
  }

  Place(Player1, kPieceO, 4, 2);  // the next piece, up top
  CollapseClearedRows(Player1, F());
  EXPECT_EQ(Player1.clearing, 0);
  for (int c = 0; c < kWellColumns; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Player1.board[c][22].code != kCellEmpty, c != 5);            // old row 21
    EXPECT_EQ(Player1.board[c][21].code != kCellEmpty, c == 0 || c == 2);  // old row 19
    EXPECT_EQ(Player1.board[c][20].code != kCellEmpty, c == 8);            // old row 18
    EXPECT_EQ(Player1.board[c][19].code, kCellEmpty);
  }
  EXPECT_EQ(Player1.board[0][22].code, PieceCell(kPieceI));
  EXPECT_EQ(Player1.landingRow, 21);  // on column 4 of row 22
}

TEST_F(RulesTest, OnlyColumnsFourAndFiveOfRowTwoTopOut) {
  struct Case {
    int x, y;  // O pivot; the O covers x..x+1 and y-1..y
    bool toppedOut;
  };
  const Case cases[] = {{3, 2, true},  {5, 2, true},  {4, 2, true},
                        {2, 2, false}, {6, 2, false}, {4, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    SetUp();
    Place(Player1, kPieceO, c.x, c.y);
    EXPECT_EQ(LockPiece(Player1, F()), !c.toppedOut);
    EXPECT_EQ(GameState, c.toppedOut ? kStateFrozen : kStatePlaying);
    EXPECT_EQ(EffectsOfKind(kEffectDeath), c.toppedOut ? 1 : 0);
    if (!c.toppedOut) {
      EXPECT_NE(Player1.board[c.x][c.y - 1].code, kCellEmpty);  // hidden rows keep cells
    }
  }
}

TEST_F(RulesTest, TopOutStopsWritingAndEndsTheGameEvenOnAFullRow) {
  FillRow(Player1, 2, {4, 5});
  GameOverMenuIndex = 2;
  Place(Player1, kPieceO, 4, 2);  // cell 0 is (4, 2)
  EXPECT_FALSE(LockPiece(Player1, F()));
  EXPECT_EQ(Player1.board[4][2].code, PieceCell(kPieceO));
  EXPECT_EQ(Player1.board[5][2].code, kCellEmpty);  // later cells are not written
  EXPECT_EQ(GameOverMenuIndex, 0);
  EXPECT_EQ(Player1.score, 0);
}

TEST_F(RulesTest, ScoresLinesAndLevels) {
  struct Case {
    int mode, lines, level, rows;
    std::int64_t score, linesAfter;
    int levelAfter;
    std::int64_t interval;
    bool banner;
  };
  const Case cases[] = {
      {kModeSolo, 0, 0, 1, 40, 1, 0, 1000, false},
      {kModeSolo, 9, 0, 2, 100, 11, 1, 950, false},
      {kModeSolo, 19, 1, 4, 2400, 23, 2, 950, true},
      {kModeSolo, 29, 2, 3, 900, 32, 3, 950, false},
      {kModeVersus, 9, 0, 4, 1200, 13, 0, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " lines " << c.lines << " rows " << c.rows);
    SetUp();
    GameMode = c.mode;
    Player1.lines = c.lines;
    Player1.level = static_cast<std::uint8_t>(c.level);
    for (int r = 23 - c.rows; r <= 22; ++r) FillRow(Player1, r, {0});
    Place(Player1, kPieceI, 0, 21);
    ASSERT_TRUE(LockPiece(Player1, F()));
    ClearLines(Player1, F());
    EXPECT_EQ(Player1.score, c.score);
    EXPECT_EQ(Player1.lines, c.linesAfter);
    EXPECT_EQ(Player1.level, c.levelAfter);
    EXPECT_EQ(FallInterval1, c.interval);
    EXPECT_EQ(EffectsOfKind(kEffectBanner), c.banner ? 1 : 0);
    Show();
    EXPECT_EQ(c.mode == kModeSolo, LinesValueText != nullptr);
  }
}

// A clear's event carries its rows: shown after the well moved on (an online
// game shows a frame's events once it is confirmed, over a newer match), the
// bars are where the rows were, not where the well's list now points.
TEST_F(RulesTest, AClearShowsTheRowsItsEventCarries) {
  FillRow(Player1, 22, {0});
  FillRow(Player1, 20, {0});
  Place(Player1, kPieceI, 0, 21);  // rows 19 to 22 of column 0
  ASSERT_TRUE(LockPiece(Player1, F()));
  ClearLines(Player1, F());
  ASSERT_EQ(Player1.clearedRows, (RowList{22, 20}));
  Player1.clearedRows = {10, 9};  // the well moved on before the events show
  ASSERT_EQ(EffectsOfKind(kEffectLineClear), 1);
  std::vector<std::pair<float, std::int64_t>> bars;
  for (const Effect& e : EffectList) {
    if (e.kind != kEffectLineClear) continue;
    for (const EffectItem& item : e.items) bars.emplace_back(item.y, item.value);
  }
  const float top = static_cast<float>(WellY(Player1));
  EXPECT_EQ(bars, (std::vector<std::pair<float, std::int64_t>>{{top + 19 * 26, 1}, {top + 17 * 26, 1}}));
}

// The rules reach the layers above only through their events: with nowhere
// to put them a clearing versus lock and a top-out still count, score,
// attack and end the game, and nothing else starts.
TEST_F(RulesTest, RulesRunWithoutTheLayersAbove) {
  GameMode = kModeVersus;
  Player1.garbageIn = 1;
  for (int r = 19; r <= 22; ++r) FillRow(Player1, r, {0});
  Place(Player1, kPieceI, 0, 21);
  ASSERT_TRUE(LockPiece(Player1, F()));
  ClearLines(Player1, F());
  EXPECT_EQ(Player1.lines, 4);
  EXPECT_EQ(Player1.score, 1200);
  EXPECT_EQ(Player1.clearing, 1);
  EXPECT_EQ(Player2.garbageIn, 3);
  CollapseClearedRows(Player1, F());
  EXPECT_EQ(Player1.clearing, 0);
  FillRow(Player2, 2, {4, 5});
  Place(Player2, kPieceO, 4, 2);
  EXPECT_FALSE(LockPiece(Player2, F()));
  EXPECT_EQ(GameState, kStateFrozen);
  EXPECT_TRUE(EffectList.empty());
}

TEST_F(RulesTest, ALockThatClearsNothingEndsTheCombo) {
  for (int mode : {kModeSolo, kModeVersus}) {
    SetUp();
    GameMode = mode;
    Player1.comboBonus = 0.4f;
    Place(Player1, kPieceT, 4, 22);
    ASSERT_TRUE(LockPiece(Player1, F()));
    ClearLines(Player1, F());
    EXPECT_TRUE(Player1.clearedRows.empty());
    EXPECT_EQ(Player1.comboBonus, 0.0f);
    EXPECT_EQ(Player1.clearing, 0);
  }
}

TEST_F(RulesTest, CollapseLiftsAPieceThatFellIntoTheGap) {
  // Row 22 was just cleared; the O has fallen into the gap meanwhile, under
  // the block at (5, 20), which the collapse brings down onto it.
  Player1.clearedRows = {22};
  Player1.clearing = 1;
  Block(Player1, 5, 20);
  Block(Player1, 9, 21);
  Place(Player1, kPieceO, 5, 22);
  CollapseClearedRows(Player1, F());
  EXPECT_NE(Player1.board[5][21].code, kCellEmpty);
  EXPECT_NE(Player1.board[9][22].code, kCellEmpty);
  EXPECT_EQ(Player1.pieceY, 20);
  EXPECT_EQ(Player1.landingRow, 20);
  EXPECT_EQ(Player1.clearing, 0);

  // A piece beside the moved cells stays where it is.
  SetUp();
  Player1.clearedRows = {22};
  Player1.clearing = 1;
  Block(Player1, 5, 20);
  Place(Player1, kPieceO, 7, 22);
  CollapseClearedRows(Player1, F());
  EXPECT_EQ(Player1.pieceY, 22);
}

// Gravity runs on during the clear animation, so at speed a second piece can
// lock before the first clear's rows have closed; each clear's animation
// then ends with a collapse.
TEST_F(RulesTest, ALockBeforeTheCollapseKeepsEveryCell) {
  for (bool secondClears : {true, false}) {
    SCOPED_TRACE(secondClears ? "second lock clears" : "second lock clears nothing");
    SetUp();
    FillRow(Player1, 22, {0});
    Block(Player1, 5, 21);
    Place(Player1, kPieceI, 0, 21);  // column 0, rows 19 to 22: clears row 22
    ASSERT_TRUE(LockPiece(Player1, F()));
    ClearLines(Player1, F());
    ASSERT_EQ(Player1.clearedRows, (RowList{22}));

    if (secondClears) FillRow(Player1, 18, {9});
    Place(Player1, kPieceI, 9, 17);  // column 9, rows 15 to 18
    ASSERT_TRUE(LockPiece(Player1, F()));
    ClearLines(Player1, F());
    EXPECT_EQ(Player1.score, secondClears ? 80 : 40);
    EXPECT_EQ(Player1.clearing, 1);

    Place(Player1, kPieceO, 4, 2);
    CollapseClearedRows(Player1, F());  // finish of the first animation
    CollapseClearedRows(Player1, F());  // finish of the second (or a repeated call)
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < kGridRows; ++r) {
      for (int c = 0; c < kWellColumns; ++c) {
        if (Player1.board[c][r].code != kCellEmpty) cells.push_back({c, r});
      }
    }
    const std::vector<std::pair<int, int>> expected =
        secondClears ? std::vector<std::pair<int, int>>{{9, 17}, {9, 18}, {9, 19}, {0, 20},
                                                        {0, 21}, {0, 22}, {5, 22}}
                     : std::vector<std::pair<int, int>>{{9, 16}, {9, 17}, {9, 18}, {9, 19},
                                                        {0, 20}, {0, 21}, {0, 22}, {5, 22}};
    EXPECT_EQ(cells, expected);
  }
}

TEST_F(RulesTest, ScoreScaleShrinksInTenthsBelow250Pixels) {
  struct Case {
    int widthAtScaleOne;
    float scale;
  };
  const Case cases[] = {{300, 0.7f}, {356, 0.7f}, {357, 0.6f}, {500, 0.4f}, {2400, 0.1f}};
  for (const Case& c : cases) {
    const float scale = ScoreTextScale(
        [&](float s) { return static_cast<int>(std::nearbyint(c.widthAtScaleOne * s)); });
    EXPECT_NEAR(scale, c.scale, 1e-4) << c.widthAtScaleOne;
  }
  // A measure that never shrinks cannot hold the game up.
  EXPECT_GT(ScoreTextScale([](float) { return 1000; }), 0.0f);
}

TEST_F(RulesTest, ScoreTextIsRebuiltUnderTheWell) {
  // Without fonts (nothing loaded) the text object is still replaced.
  WellX(Player1) = 500;
  Player1.score = 40;
  UpdateScoreText(Player1);
  ASSERT_NE(ScoreText(Player1), nullptr);
  EXPECT_EQ(ScoreText(Player1)->x, 500);
  EXPECT_EQ(ScoreText(Player1)->y, 615);

  // Digits 30 px wide: thirteen of them measure 273 px at 0.7, 234 at 0.6.
  BitmapFont font;
  font.description.MaxValue = '9';
  font.glyphs.resize('9' + 1);
  for (char d = '0'; d <= '9'; ++d) font.glyphs[d].Width = 30;
  MainFont = ShadowFont = &font;
  Player1.score = 1234567890123;
  UpdateScoreText(Player1);
  ASSERT_EQ(TextObjects().size(), 1u);  // the old one was freed
  ASSERT_FALSE(ScoreText(Player1)->runs.empty());
  EXPECT_NEAR(ScoreText(Player1)->runs.front().scale, 0.6f, 1e-4);
  EXPECT_EQ(ScoreText(Player1)->runs.front().font, &font);
  MainFont = ShadowFont = nullptr;
}

}  // namespace
}  // namespace plodix
