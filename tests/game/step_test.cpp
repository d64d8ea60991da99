// StepMatch: the rules' timers run out on the frame their animations end
// (more than their duration after they began), and a paused match only
// works its menu.
#include "game/step.h"

#include <cstring>
#include <functional>

#include "game/lock.h"
#include "rules_fixture.h"

namespace plodix {
namespace {

class StepTest : public RulesTest {
 protected:
  // Steps the live match at game-clock time now with these actions of
  // player 1; answers the kinds of events that came out.
  std::vector<MatchEventKind> Step(std::int64_t now, ActionRecord actions = {}) {
    FrameInput input;
    input.actions[0] = actions;
    input.nowMs = now;
    events_.Clear();
    StepMatch(TheMatch, input, events_);
    std::vector<MatchEventKind> kinds;
    for (const MatchEvent& e : events_) kinds.push_back(e.kind);
    return kinds;
  }
  static bool Has(const std::vector<MatchEventKind>& kinds, MatchEventKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  }
};

TEST_F(StepTest, TimersRunOutOnTheFrameAfterTheirDuration) {
  struct Case {
    const char* name;
    std::function<void()> begin;  // at game-clock time 0
    int duration;
    MatchEventKind event;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"countdown",
       [] {
         GameState = kStateFrozen;
         TheMatch.countdownFrom = 0;
       },
       kCountdownMs, MatchEventKind::CountdownGo, [] { return GameState == kStatePlaying; }},
      {"clear wait",
       [this] {
         FillRow(Player1, 22, {0});
         Block(Player1, 3, 21);
         Place(Player1, kPieceI, 0, 21);  // rows 19 to 22 of column 0
         LockPiece(Player1, F());
         ClearLines(Player1, RuleFrame{TheMatch, 0});
       },
       kClearWaitMs, MatchEventKind::RowsCollapsed,
       [] { return Player1.clearing == 0 && Player1.board[3][22].code != kCellEmpty; }},
      {"fall of a lost well", [] { ShowGameOver(Player1, RuleFrame{TheMatch, 0}); }, kFallAwayMs,
       MatchEventKind::FallAwayOver, [] { return GameState == kStateGameOver; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    FallInterval1 = 1 << 30;
    c.begin();
    EXPECT_FALSE(Has(Step(c.duration), c.event));
    EXPECT_FALSE(c.done());
    EXPECT_TRUE(Has(Step(c.duration + 1), c.event));
    EXPECT_TRUE(c.done());
    EXPECT_FALSE(Has(Step(c.duration + 2), c.event)) << "once";
  }
}

// A new match is set up in the match given, from what the start passes in
// alone: the same start gives the same match, the live match is left alone,
// and the keys held in the last game's final frame stay.
TEST_F(StepTest, StartMatchSetsUpTheMatchGivenFromItsStart) {
  Match used = TheMatch;
  used.player1.score = 500;
  used.player1.board[3][20].code = kCellGarbage;
  used.player2.lines = 7;
  used.player1.dropLatch = 1;
  used.gameState = kStateGameOver;
  MatchStart start;
  start.mode = kModeVersus;
  start.handling = 1;
  start.nowMs = 250;
  start.random.state = {1, 2, 3, 4};
  const Match live = TheMatch;
  Match a = used;
  StartMatch(a, start);
  EXPECT_TRUE(TheMatch == live);
  EXPECT_EQ(a.gameState, kStateFrozen);
  EXPECT_EQ(a.gameMode, kModeVersus);
  EXPECT_EQ(a.handling, 1);
  EXPECT_EQ(a.countdownFrom, 250);
  EXPECT_EQ(a.lastFall1, 250);
  EXPECT_EQ(a.fallInterval2, kStartFallInterval);
  EXPECT_EQ(a.player1.dropLatch, 1) << "the held key stays latched";
  for (const PlayerState* p : {&a.player1, &a.player2}) {
    EXPECT_EQ(p->score, 0);
    EXPECT_EQ(p->lines, 0);
    EXPECT_EQ(p->holdId, -1);
    EXPECT_EQ(p->board[3][20].code, kCellEmpty);
    EXPECT_EQ(p->queue.size(), 2u * kPieceCount - 1);
    EXPECT_EQ(p->pieceX, kSpawnX);
    EXPECT_EQ(p->pieceY, kSpawnY);
  }
  EXPECT_NE(a.random, start.random) << "the bags were drawn from the match's own state";
  Match b = TheMatch;
  StartMatch(b, start);
  EXPECT_TRUE(a.player1.queue == b.player1.queue && a.player2.queue == b.player2.queue &&
              a.random == b.random);
  // Solo: player 2 gets no pieces.
  start.mode = kModeSolo;
  StartMatch(b, start);
  EXPECT_TRUE(b.player2.queue.empty());
  // Whatever else the game before left (here every byte of it), a match
  // starts from its start and the held keys alone, in solo as in versus: a
  // replay or the other machine that has both makes the very same match.
  for (int mode : {kModeSolo, kModeVersus}) {
    start.mode = mode;
    Match left;
    std::memset(static_cast<void*>(&left), 0x5A, sizeof left);
    for (PlayerState* p : {&left.player1, &left.player2}) {
      SetHeldKeys(*p, HeldKeys{1, 1, 0, 1, 0, 1, 0});
    }
    Match fresh;
    for (PlayerState* p : {&fresh.player1, &fresh.player2}) SetHeldKeys(*p, HeldKeysOf(left.player1));
    StartMatch(left, start);
    StartMatch(fresh, start);
    EXPECT_TRUE(left == fresh) << "mode " << mode;
  }
}

// Paused: no frame counted, no gravity, no timer; the cursor moves and
// "Restart" comes out for the caller, after which the keys only latch.
TEST_F(StepTest, APausedMatchOnlyWorksItsMenu) {
  Place(Player1, kPieceI, 4, 5);
  LastFall1 = 0;
  FallInterval1 = 100;
  TheMatch.collapseFrom[0][0] = 0;
  Player1.clearing = 1;
  GameState = kStatePaused;
  const std::int64_t frame = TheMatch.frame;
  ActionRecord down{};
  down[GameAction::Down] = true;
  EXPECT_EQ(Step(5000, down), std::vector<MatchEventKind>{MatchEventKind::MenuMoved});
  EXPECT_EQ(PauseMenuIndex, 1);
  EXPECT_EQ(Player1.pieceY, 5);
  EXPECT_EQ(TheMatch.frame, frame);
  ActionRecord choose{};
  choose[GameAction::RotateCW] = true;
  choose[GameAction::Up] = true;
  EXPECT_EQ(Step(5000, choose), std::vector<MatchEventKind>{MatchEventKind::MenuChosen});
  EXPECT_EQ(events_.list[0].a, kChoiceNewGame);
  EXPECT_EQ(PauseMenuIndex, 1) << "the up key only latched";
  EXPECT_EQ(Player1.dropLatch, 1);
  EXPECT_EQ(Player1.clearing, 1);
}

}  // namespace
}  // namespace plodix
