// The match read for people: the diff of two matches names each field that
// differs with both values, and the match as JSON puts every field where its
// name says.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/match_view.h"
#include "game/player.h"

namespace plodix {
namespace {

// Each case changes a copy of a default match and checks DiffText with a limit of 2: one line per
// differing field as "name: first / second", a "-" for a list entry one side lacks, and entries
// past the limit folded into an "and N more" line.
TEST(MatchView, TheDiffNamesEachFieldThatDiffersWithBothValues) {
  struct Case {
    const char* what;
    std::function<void(Match&)> change;
    std::string text;
  };
  const Case cases[] = {
      {"a player's number", [](Match& m) { m.player2.score = 140; }, "player2.score: 0 / 140\n"},
      {"a cell", [](Match& m) { m.player1.board[3][20].code = kCellGarbage; },
       "player1.board[3][20]: 0 / 8\n"},
      {"a fraction", [](Match& m) { m.player1.comboBonus = 0.5f; }, "player1.comboBonus: 0 / 0.5\n"},
      {"a short list's entry one side lacks", [](Match& m) { m.player1.queue.push_back(4); },
       "player1.queue.count: 0 / 1\nplayer1.queue[0]: - / 4\n"},
      {"the match's own, two indexes", [](Match& m) { m.collapseFrom[1][2] = 600; },
       "collapseFrom[1][2]: -1 / 600\n"},
      {"the random state", [](Match& m) { m.random.state[3] = 9; }, "random[3]: 0 / 9\n"},
      {"more than the limit, in order",
       [](Match& m) {
         // Filling the whole of row 22 makes more cells differ than the limit lets show, so only
         // the first two columns are named.
         for (int c = 0; c < kGridColumns; ++c) m.player1.board[c][22].code = PieceCell(kPieceI);
       },
       "player1.board[0][22]: 0 / 1\nplayer1.board[1][22]: 0 / 1\nand 9 more\n"},
  };
  for (const Case& c : cases) {
    Match a;
    Match b = a;
    c.change(b);
    EXPECT_EQ(DiffText(a, b, 2), c.text) << c.what;
  }
  // With nothing differing, the text is that single line rather than empty.
  EXPECT_EQ(DiffText(Match{}, Match{}), "no field differs\n");
}

TEST(MatchView, TheJsonPutsEachFieldWhereItsNameSays) {
  Match m;
  m.gameMode = kModeVersus;
  m.collapseFrom[1][2] = 600;
  m.player1.cells.x[2] = -1;
  m.player1.queue = {3, 5};
  m.player1.clearedRows = {21};
  // Column 10 of row 23 is written last in that row's string, as the lowercase hex pair "ab".
  m.player2.board[10][23].code = 0xAB;
  m.player2.board[0][0].code = PieceCell(kPieceO);
  const nlohmann::json j = MatchJson(m);
  EXPECT_EQ(j["gameMode"], kModeVersus);
  EXPECT_EQ(j["collapseFrom"][1][2], 600);
  EXPECT_EQ(j["player1"]["cells"]["x"][2], -1);
  EXPECT_EQ(j["player1"]["queue"], nlohmann::json({3, 5}));
  EXPECT_EQ(j["player1"]["clearedRows"], nlohmann::json({21}));
  // A list with no entries still appears, as an empty array.
  EXPECT_EQ(j["player2"]["clearedRows"], nlohmann::json::array());
  ASSERT_EQ(j["player2"]["board"].size(), static_cast<std::size_t>(kGridRows));
  // Each board row is one string of two hex digits per cell, column 0 first.
  EXPECT_EQ(j["player2"]["board"][0], "07" + std::string(2 * kGridColumns - 2, '0'));
  EXPECT_EQ(j["player2"]["board"][23], std::string(2 * kGridColumns - 2, '0') + "ab");
}

}  // namespace
}  // namespace plodix
