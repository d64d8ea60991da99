// A clean game for rule tests: seeded fakes, the whole process state reset
// (start-up game data, no effects, tweens or text objects), and cell sprites that are real quads (the rules only compare
// them; effects may read them).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/state.h"
#include "effects/effects.h"
#include "effects/hud.h"
#include "game/match_events.h"
#include "game/player.h"
#include "support/fake_platform.h"
#include "media/media.h"
#include "platform/services.h"
#include "scene/scene.h"

namespace plodix {

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    for (int i = 0; i < kPieceCount; ++i) CellSprites[i] = &pieceQuads_[i];
    GarbageCellSprite = &garbageQuad_;
    SoundMove = kMoveSound;
    SoundStick = kStickSound;
    GameMode = kModeSolo;
    GameState = kStatePlaying;
    FallInterval1 = FallInterval2 = kStartFallInterval;
    for (PlayerState* p : {&Player1, &Player2}) p->holdId = -1;
    WellX(Player1) = kVersusBoardX1;
    WellX(Player2) = kVersusBoardX2;
    WellY(Player1) = WellY(Player2) = kBoardY;
    // The match's bags and garbage holes start where the seeded source stands.
    SaveRandomState(&TheMatch.random.state);
  }
  void TearDown() override { ResetAllState(); }

  // Makes id the falling piece of player 1 with its spawn cells at (x, y).
  static void Place(PlayerState& p, int id, int x, int y) {
    p.pieceId = static_cast<std::uint8_t>(id);
    p.cells = kSpawnShapes[id];
    p.flipState = 0;
    p.pieceX = static_cast<std::int8_t>(x);
    p.pieceY = static_cast<std::int8_t>(y);
  }
  // Settles a block at (column, row).
  void Block(PlayerState& p, int column, int row) { p.board[column][row].code = kCellGarbage; }
  // Fills columns 0-9 of a row but for the listed holes.
  void FillRow(PlayerState& p, int row, std::vector<int> holes = {}) {
    for (int c = 0; c < kWellColumns; ++c) {
      const bool hole = std::find(holes.begin(), holes.end(), c) != holes.end();
      p.board[c][row].code = hole ? kCellEmpty : kCellGarbage;
    }
  }
  // The piece's cells on the grid, sorted.
  static std::vector<std::pair<int, int>> PieceCells(const PlayerState& p) {
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 4; ++i) cells.push_back({p.pieceX + p.cells.x[i], p.pieceY + p.cells.y[i]});
    std::sort(cells.begin(), cells.end());
    return cells;
  }
  // A rule call's frame: the clock at 0, the default repeat, the events kept
  // here until Show hands them to the effects (the sounds and effects the
  // tests count are shown first).
  RuleFrame F() { return RuleFrame{TheMatch, 0, kRepeatFirstDelay, kRepeatInterval, &events_}; }
  void Show() {
    PresentMatchEvents(events_);
    events_.Clear();
  }
  int SoundsPlayed(SoundId id) {
    Show();
    int n = 0;
    for (const auto& e : plat_.audio.events)
      n += e.sound == id && e.kind == RecordingAudio::Event::kPlay;
    return n;
  }
  int EffectsOfKind(int kind) {
    Show();
    int n = 0;
    for (const Effect& e : EffectList) n += e.kind == kind;
    return n;
  }

  static constexpr SoundId kMoveSound = 101;
  static constexpr SoundId kStickSound = 102;
  MatchEvents events_;
  FakePlatform plat_{42};
  SpriteQuad pieceQuads_[kPieceCount];
  SpriteQuad garbageQuad_;
};

}  // namespace plodix
