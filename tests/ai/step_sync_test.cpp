// A match is a value that one step function changes: stepped again from a
// saved copy with the same inputs it comes out equal, and a game shown
// through the game screen (effects, sounds, texts drawn) ends in the same
// match as the same inputs stepped with nothing drawn.
#include <gtest/gtest.h>

#include <vector>

#include "ai/computer_player.h"
#include "effects/game_fixture.h"
#include "game/action_feed.h"
#include "game/match_fields.h"
#include "game/match_view.h"
#include "game/player_kind.h"
#include "game/step.h"
#include "platform/services.h"
#include "screens/game_screen.h"

namespace plodix {
namespace {

std::uint64_t Hash(const Match& m) {
  Fnv64 f;
  f.AddMatch(m);
  return f.h;
}

struct Game {
  const char* name;
  int mode;
  PlayerKind one, two;
  std::uint64_t seed;
  int handling;
};

const Game kGames[] = {
    {"versus hard against normal", kModeVersus, PlayerKind::kHard, PlayerKind::kNormal, 1, 0},
    {"versus easy against hard, modern", kModeVersus, PlayerKind::kEasy, PlayerKind::kHard, 7, 1},
    {"versus normal against normal", kModeVersus, PlayerKind::kNormal, PlayerKind::kNormal, 23, 0},
    {"solo hard", kModeSolo, PlayerKind::kHard, PlayerKind::kHuman, 3, 0},
    {"solo normal, modern", kModeSolo, PlayerKind::kNormal, PlayerKind::kHuman, 11, 1},
};

class StepSyncTest : public GameFixture {
 protected:
  void Start(const Game& g) {
    plat.random.Seed(g.seed);
    Prefs.handling = g.handling;
    PlayerKinds = {g.one, g.two};
    GameMode = g.mode;
    NewGame();
  }
  ~StepSyncTest() override { Prefs.handling = 0; }
};

// At many frames the match is saved, stepped K frames ahead as the live
// match by the computer players, then a copy of the saved match is stepped
// again with the same inputs: the copy equals the match stepped first,
// field by field and by hash, the events were the same, and stepping the
// copy left the live match untouched.
TEST_F(StepSyncTest, SteppingAgainFromASavedMatchGivesTheSameMatch) {
  for (const Game& g : kGames) {
    SCOPED_TRACE(g.name);
    Start(g);
    std::int64_t now = GameClockMs();
    int checks = 0, collapses = 0, risen = 0;
    std::vector<FrameInput> inputs;
    std::vector<MatchEvent> firstEvents, againEvents;
    MatchEvents events;
    for (int f = 0; f < 4000 && GameState != kStateGameOver;) {
      const int k = 1 + f % 10;
      const Match saved = TheMatch;
      inputs.clear();
      firstEvents.clear();
      for (int i = 0; i < k; ++i, ++f) {
        now += f % 3 == 0 ? 17 : 16;
        FrameActions actions{};
        TheComputerPlayers().OnFrame(now, actions);
        FrameInput input{actions.player, now};
        inputs.push_back(input);
        events.Clear();
        StepMatch(TheMatch, input, events);
        ASSERT_EQ(events.dropped, 0);
        firstEvents.insert(firstEvents.end(), events.begin(), events.end());
      }
      const Match live = TheMatch;
      Match again = saved;
      againEvents.clear();
      for (const FrameInput& input : inputs) {
        events.Clear();
        StepMatch(again, input, events);
        againEvents.insert(againEvents.end(), events.begin(), events.end());
      }
      ASSERT_TRUE(TheMatch == live) << "frame " << f << ": stepping a copy changed the live match:\n"
                                    << DiffText(live, TheMatch);
      ASSERT_TRUE(again == TheMatch) << "frame " << f << ", " << k << " frames ahead:\n"
                                     << DiffText(again, TheMatch);
      ASSERT_EQ(Hash(again), Hash(TheMatch)) << "frame " << f;
      ASSERT_EQ(againEvents, firstEvents) << "frame " << f;
      for (const MatchEvent& e : firstEvents) {
        collapses += e.kind == MatchEventKind::RowsCollapsed;
        risen += e.kind == MatchEventKind::GarbageRisen;
      }
      ++checks;
    }
    EXPECT_GT(checks, 100);
    EXPECT_GT(collapses, 0) << "the games cleared rows";
    if (g.mode == kModeVersus) {
      EXPECT_GT(risen, 0) << "garbage rose";
    }
  }
}

// Notes each frame's actions once every source feed had its say, and the
// game clock the frame is stepped on.
struct Recorder : ActionFeed {
  void OnFrame(std::int64_t, FrameActions& actions) override {
    inputs.push_back(FrameInput{actions.player, GameClockMs()});
  }
  std::vector<FrameInput> inputs;
};

// The same game played through the game screen (drawn, with effects and
// sounds) and stepped from the same start with nothing drawn ends in equal
// matches.
TEST_F(StepSyncTest, DrawingChangesNothingInTheMatch) {
  for (const Game& g : kGames) {
    SCOPED_TRACE(g.name);
    Recorder recorder;
    AddActionFeed(&recorder, kFeedObserver);
    plat.random.Seed(g.seed);
    RandomSnapshot start{};
    ASSERT_TRUE(SaveRandomState(&start));
    Start(g);
    const Match first = TheMatch;
    for (int f = 0; f < 2500 && GameState != kStateGameOver; ++f) {
      plat.clock.now += f % 3 == 0 ? 17 : 16;
      ASSERT_EQ(GameScreen(), 0);
    }
    RemoveActionFeed(&recorder);
    const Match drawn = TheMatch;

    ASSERT_TRUE(RestoreRandomState(start));
    Start(g);
    // A new game keeps the key latches of the last one's final frame: the
    // second run starts from the first one's very value.
    TheMatch = first;
    MatchEvents events;
    for (const FrameInput& input : recorder.inputs) {
      events.Clear();
      StepMatch(TheMatch, input, events);
    }
    EXPECT_TRUE(TheMatch == drawn) << DiffText(TheMatch, drawn);
    EXPECT_EQ(Hash(TheMatch), Hash(drawn));
    EXPECT_GT(drawn.player1.piecesLocked, 10);
  }
}

}  // namespace
}  // namespace plodix
