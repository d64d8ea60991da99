// Drawing one frame of the game screen: background, wells with their cells,
// falling piece and ghost, hold box, preview, garbage meter, scores, the
// running effects, the solo counters and the pause or game-over overlay.
#include "effects/draw_game.h"

#include <cmath>
#include <numbers>

#include "effects/effects.h"
#include "effects/menu_list.h"
#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "game/player.h"
#include "media/media.h"
#include "scene/scene.h"

namespace plodix {

namespace {

constexpr int kCell = kCellSize;

int I(std::int64_t v) { return static_cast<int>(v); }

void DrawWell(const PlayerState& player) {
  const std::int64_t bx = player.boardX;
  const std::int64_t by = player.boardY;

  // 1. Frame.
  DisplaySprite(BoardFrameSprite, I(bx - 148), I(by - 25), 0, -1);

  // 2. Settled cells, top to bottom, left to right.
  for (int row = kFirstVisibleRow; row <= kFloorRow; ++row) {
    for (int col = 0; col < kWellColumns; ++col) {
      const Cell& cell = player.board[col][row];
      if (cell.sprite == nullptr) continue;
      const int x = I(bx + player.boardOffsetX + kCell * col);
      const int y = I(by + player.boardOffsetY + kCell * (row - 3) + cell.offsetY);
      if (row == kFloorRow && cell.offsetY != 0) {
        // A bottom cell pushed down must not reach below the well.
        ZoomSprite(cell.sprite, kCell, I(kCell - cell.offsetY));
        DisplaySprite(cell.sprite, x, y, 0, -1);
        ZoomSprite(cell.sprite, kCell, kCell);
      } else {
        DisplaySprite(cell.sprite, x, y, 0, -1);
      }
    }
  }

  // 3. Falling piece and ghost, only while the game runs.
  if (GameState == kStatePlaying) {
    const int ghostAlpha = GameMode == kModeSolo ? kGhostAlphaSolo : kGhostAlphaVersus;
    for (int i = 0; i < 4; ++i) {
      const int c = player.pieceX + player.cells.x[i];
      const int r = player.pieceY + player.cells.y[i];
      const int x = I(bx + kCell * c);
      if (r > 2) DisplaySprite(player.pieceSprite, x, I(by + kCell * r - 78), 0, -1);
      if (player.landingRow > kGhostMinLandingRow) {
        const int gr = player.landingRow + player.cells.y[i];
        DisplaySprite(player.pieceSprite, x, I(by + kCell * gr - 78), ghostAlpha, -1);
      }
    }
  }

  // 4. Hold box and the five-piece preview.
  for (int k = 0; k < kPreviewPieces; ++k) {
    if (player.holdId >= 0 && player.holdId < kPieceCount && k <= 3) {
      const PieceShape& shape = PieceShapes[player.holdId];
      const int shift = (player.holdId == kPieceI || player.holdId == kPieceO) ? 105 : 95;
      DisplaySprite(CellSprites[player.holdId], I(bx + kCell * shape.x[k] - shift),
                    I(by + kCell * shape.y[k] + 95), 0, -1);
    }
    if (static_cast<std::size_t>(k) < player.queue.size() && player.queue[k] < kPieceCount) {
      const int q = player.queue[k];
      const PieceShape& shape = PieceShapes[q];
      const int slotY = 70 + 70 * k + (k >= 1 ? 60 : 0);
      ZoomSprite(CellSprites[q], kPreviewCellSize, kPreviewCellSize);
      for (int m = 0; m < 4; ++m) {
        DisplaySprite(CellSprites[q], I(bx + 330 + kPreviewCellSize * shape.x[m]),
                      I(by + slotY + kPreviewCellSize * shape.y[m]), 0, -1);
      }
      ZoomSprite(CellSprites[q], kCell, kCell);
    }
  }

  // 5. Garbage meter: a big square per five rows while more than five wait,
  // then a diamond per row.
  std::int64_t n = player.garbageIn;
  std::int64_t x = 0;
  while (n > 0) {
    if (n > 5) {
      ZoomSprite(GarbageCellSprite, 35, 35);
      DisplaySprite(GarbageCellSprite, I(bx + x), 55, 0, -1);
      ZoomSprite(GarbageCellSprite, kCell, kCell);
      n -= 5;
      x += 40;
    } else {
      RotateSprite(GarbageCellSprite, 45);
      DisplaySprite(GarbageCellSprite, I(bx + x), 55, 0, -1);
      RotateSprite(GarbageCellSprite, 0);
      n -= 1;
      x += 30;
    }
  }
}

}  // namespace

void DrawGame() {
  const bool versus = GameMode == kModeVersus;
  DisplaySprite(BackgroundSprite, 0, 0, 0, -1);
  DrawWell(Player1);
  if (versus) DrawWell(Player2);
  DrawTextObject(Player1.scoreText);
  if (versus) DrawTextObject(Player2.scoreText);
  DrawEffects();
  ReapFinishedEffects();
  if (GameMode == kModeSolo && MainFont) {
    DrawText(MainFont, 380, 280, u"Line", 0.33f, 255, -1, 0, 0.0f);
    DrawTextObject(LinesValueText);
    DrawText(MainFont, 380, 380, u"Level", 0.33f, 255, -1, 0, 0.0f);
    DrawTextObject(LevelValueText);
  }
  if (GameState == kStateGameOver) {
    if (versus) {
      const double bob = 2.0 * std::sin(BobCounter * 2.0 * std::numbers::pi / 51.0);
      MoveTextObject(LoserText, 0, static_cast<int>(RoundHalfEven(bob)), 1);
      ++BobCounter;
      DrawTextObject(WinnerText);
      DrawTextObject(LoserText);
    }
    DrawMenuList(GameOverMenuEntries, 550, 300);
  } else if (GameState == kStatePaused) {
    if (MainFont) DrawText(MainFont, 381, 10, u"Game pause", 1.0f, 255, -1, 0, 0.0f);
    DrawMenuList(PauseMenuEntries, 550, 300);
  }
  RenderScene();
}

}  // namespace plodix
