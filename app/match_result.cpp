/*
 * Works out the versus winner from match events through one static observer action feed, cleared
 * when a new game starts; the dump section reports both players' kinds and that winner.
 */
#include "app/match_result.h"

#include "app/dump.h"
#include "game/action_feed.h"
#include "game/player.h"
#include "game/player_kind.h"

namespace plodix {

namespace {

struct MatchState : ActionFeed {
  void OnBeforeNewGame() override { winner = 0; }
  void OnFrame(std::int64_t, FrameActions&) override {}
  void OnMatchEvents(const MatchEvents& events) override {
    for (const MatchEvent& e : events) {
      // Player 0 topping out makes 2 the winner, and any other player makes 1; within one batch of
      // events, the last top-out decides.
      if (e.kind == MatchEventKind::TopOut && GameMode == kModeVersus) winner = e.player == 0 ? 2 : 1;
    }
  }
  int winner = 0;
};

MatchState& Result() {
  static MatchState state;
  return state;
}

}  // namespace

int MatchWinner() { return Result().winner; }

void InstallMatchResult() {
  Result().winner = 0;
  AddActionFeed(&Result(), kFeedObserver);
}

void AddMatchDumpSection() {
  AddDumpSection([](nlohmann::json& dump) {
    dump["Player1Kind"] = PlayerKindName(PlayerKinds[0]);
    dump["Player2Kind"] = PlayerKindName(PlayerKinds[1]);
    // Winner stays absent from the dump until a versus top-out.
    if (GameMode == kModeVersus && MatchWinner() != 0) dump["Winner"] = MatchWinner();
  });
}

}  // namespace plodix
