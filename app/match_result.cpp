#include "app/match_result.h"

#include "app/dump.h"
#include "game/action_feed.h"
#include "game/player.h"
#include "game/player_kind.h"
#include "game/rule_hooks.h"

namespace plodix {

namespace {

struct MatchState : ActionFeed {
  void OnBeforeNewGame() override { winner = 0; }
  void OnFrame(std::int64_t, FrameActions&) override {}
  int winner = 0;
  void (*shown)(PlayerState&) = nullptr;  // the hook this one wraps
};

MatchState& Result() {
  static MatchState state;
  return state;
}

void NoteLoser(PlayerState& loser) {
  if (GameMode == kModeVersus) Result().winner = &loser == &Player1 ? 2 : 1;
  if (Result().shown) Result().shown(loser);
}

}  // namespace

int MatchWinner() { return Result().winner; }

void InstallMatchResult() {
  Result().winner = 0;
  if (GameRuleHooks.gameOver != NoteLoser) {
    Result().shown = GameRuleHooks.gameOver;
    GameRuleHooks.gameOver = NoteLoser;
  }
  AddActionFeed(&Result(), kFeedObserver);
}

void AddMatchDumpSection() {
  AddDumpSection([](nlohmann::json& dump) {
    dump["Player1Kind"] = PlayerKindName(PlayerKinds[0]);
    dump["Player2Kind"] = PlayerKindName(PlayerKinds[1]);
    if (GameMode == kModeVersus && MatchWinner() != 0) dump["Winner"] = MatchWinner();
  });
}

}  // namespace plodix
