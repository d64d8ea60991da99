// The end-of-game summary of a solo game: the best games stay on the screen
// however long their figures, and a game that never counts (played back, or
// by the computer alone) says nothing about the table.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/draw_game.h"
#include "effects/game_fixture.h"
#include "game/player_kind.h"
#include "game/records.h"

namespace plodix {
namespace {

constexpr int kRightX = 900;   // where the best games' column starts
constexpr int kTopY = 110;     // its title
constexpr int kRowHeight = 34;

class SummaryTest : public GameFixture {
 protected:
  // A solo game of this score and time ends, counted as a person's game.
  static void EndGame(std::int64_t score, std::int64_t lines, std::int64_t ms) {
    GameMode = kModeSolo;
    BeginRecordedGame();
    Player1.score = score;
    Player1.lines = lines;
    Player1.playedMs = ms;
    RecordGameEnd(Player1);
  }
  // The glyphs queued in the best games' column, after drawing the
  // game-over screen.
  static std::vector<QuadBox> RightColumn() {
    ClearQueues();
    DrawSoloSummary();
    std::vector<QuadBox> glyphs;
    for (const QuadBox& b : Queued(MainFont->atlasSheet)) {
      if (b.x >= kRightX) glyphs.push_back(b);
    }
    return glyphs;
  }
  static bool RowStartsAt(const std::vector<QuadBox>& glyphs, int row) {
    return std::any_of(glyphs.begin(), glyphs.end(), [row](const QuadBox& b) {
      return b.x == kRightX && b.y == kTopY + row * kRowHeight;
    });
  }
};

TEST_F(SummaryTest, LongScoresAndGamesOverAnHourFitTheScreen) {
  // Seven-digit scores, five-digit line counts, games of over an hour.
  for (int i = 0; i < 10; ++i) EndGame(9'000'000 + i, 99'999, 11 * 3'600'000 + 59 * 60'000);
  const std::vector<QuadBox> glyphs = RightColumn();
  ASSERT_FALSE(glyphs.empty());
  for (const QuadBox& b : glyphs) EXPECT_LE(b.x + b.w, 1280 - 20) << b.x << "," << b.y << " " << b.w << "x" << b.h;
  for (int row = 0; row <= 10; ++row) EXPECT_TRUE(RowStartsAt(glyphs, row)) << row;

  // Short rows keep the designed size: 40-pixel glyphs at 0.3.
  ResetRecords();
  EndGame(500, 5, 60'000);
  const std::vector<QuadBox> small = RightColumn();
  ASSERT_TRUE(RowStartsAt(small, 1));
  for (const QuadBox& b : small) EXPECT_EQ(b.w, 12);
}

TEST_F(SummaryTest, OnlyAGameThatCountsIsSaidToMissTheTable) {
  struct Case {
    const char* name;
    bool recordsOn;
    PlayerKind player1;
    bool note;
  };
  const Case cases[] = {
      {"a person's game below the ten", true, PlayerKind::kHuman, true},
      {"a game played back", false, PlayerKind::kHuman, false},
      {"the computer playing alone", true, PlayerKind::kHard, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetRecords();
    PlayerKinds = {PlayerKind::kHuman, PlayerKind::kHuman};
    for (int i = 0; i < 10; ++i) EndGame(1000 + i, 10, 60'000);
    SetRecordsEnabled(c.recordsOn);
    PlayerKinds[0] = c.player1;
    EndGame(10, 0, 30'000);
    EXPECT_EQ(LastSoloPlace(), -1);
    // Title, ten rows, then the note in the twelfth row or nothing.
    const std::vector<QuadBox> glyphs = RightColumn();
    EXPECT_TRUE(RowStartsAt(glyphs, 10));
    EXPECT_EQ(RowStartsAt(glyphs, 11), c.note);
  }
}

}  // namespace
}  // namespace plodix
