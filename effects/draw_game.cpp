// Drawing one frame of the game screen: background, wells with their cells,
// falling piece and ghost, hold box, preview, garbage meter, scores, the
// running effects, the solo counters and the pause or game-over overlay.
#include "effects/draw_game.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "effects/effects.h"
#include "effects/hud.h"
#include "effects/menu_list.h"
#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "game/player.h"
#include "game/player_kind.h"
#include "game/records.h"
#include "media/media.h"
#include "scene/scene.h"

namespace plodix {

namespace {

constexpr int kCell = kCellSize;

int I(std::int64_t v) { return static_cast<int>(v); }

void DrawWell(const PlayerState& player) {
  const std::int64_t bx = WellX(player);
  const std::int64_t by = WellY(player);

  // 1. Frame.
  DisplaySprite(BoardFrameSprite, I(bx - 148), I(by - 25), 0, -1);

  // 2. Settled cells, top to bottom, left to right.
  for (int row = kFirstVisibleRow; row <= kFloorRow; ++row) {
    for (int col = 0; col < kWellColumns; ++col) {
      SpriteQuad* sprite = SpriteOfCell(player.board[col][row]);
      if (sprite == nullptr) continue;
      const std::int64_t offsetY = CellOffsetY(player, col, row);
      const int x = I(bx + kCell * col);
      const int y = I(by + kCell * (row - 3) + offsetY);
      if (row == kFloorRow && offsetY != 0) {
        // A bottom cell pushed down must not reach below the well.
        ZoomSprite(sprite, kCell, I(kCell - offsetY));
        DisplaySprite(sprite, x, y, 0, -1);
        ZoomSprite(sprite, kCell, kCell);
      } else {
        DisplaySprite(sprite, x, y, 0, -1);
      }
    }
  }

  // 3. Falling piece and ghost, only while the game runs.
  if (GameState == kStatePlaying) {
    const int ghostAlpha = GameMode == kModeSolo ? kGhostAlphaSolo : kGhostAlphaVersus;
    SpriteQuad* pieceSprite = player.pieceId < kPieceCount ? CellSprites[player.pieceId] : nullptr;
    for (int i = 0; i < 4; ++i) {
      const int c = player.pieceX + player.cells.x[i];
      const int r = player.pieceY + player.cells.y[i];
      const int x = I(bx + kCell * c);
      if (r > 2) DisplaySprite(pieceSprite, x, I(by + kCell * r - 78), 0, -1);
      if (player.landingRow > kGhostMinLandingRow) {
        const int gr = player.landingRow + player.cells.y[i];
        DisplaySprite(pieceSprite, x, I(by + kCell * gr - 78), ghostAlpha, -1);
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

// The end-of-game summary of a solo game, around the game-over menu: the
// game's figures left of the well, the best games right of it with this
// game's place highlighted. Texts are formatted on the stack, so a frame
// allocates nothing.
constexpr float kSummaryScale = 0.3f;
constexpr int kSummaryRow = 34;
constexpr int kSummaryLeftX = 30;
constexpr int kSummaryRightX = 900;
constexpr int kSummaryTopY = 110;
constexpr std::int64_t kSummaryHighlight = 0x50DCFF;  // RGB(255, 220, 80)

// The right edge of the render screen less a margin: the best games' rows
// end before it.
constexpr int kSummaryRightEdge = 1280 - 20;

// Up to 64 characters of ASCII text, as the font takes it.
std::u16string_view WideSummaryText(const char* text, char16_t (&wide)[64]) {
  std::size_t n = 0;
  for (; text[n] != 0 && n < std::size(wide); ++n) wide[n] = static_cast<unsigned char>(text[n]);
  return std::u16string_view(wide, n);
}

void DrawSummaryLine(int x, int y, const char* text, std::int64_t color,
                     float scale = kSummaryScale) {
  char16_t wide[64];
  DrawText(MainFont, x, y, WideSummaryText(text, wide), scale, 255, color, 0);
}

// m:ss (h:mm:ss from an hour on).
void FormatDuration(std::int64_t ms, char* out, std::size_t size) {
  const std::int64_t seconds = ms / 1000;
  if (seconds >= 3600) {
    std::snprintf(out, size, "%" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(out, size, "%" PRId64 ":%02" PRId64, seconds / 60, seconds % 60);
  }
}

}  // namespace

void DrawSoloSummary() {
  if (!MainFont) return;
  const PlayerState& p = Player1;
  char text[64], time[24];
  int y = kSummaryTopY;
  auto line = [&y](int x, const char* t, std::int64_t color = -1) {
    DrawSummaryLine(x, y, t, color);
    y += kSummaryRow;
  };
  line(kSummaryLeftX, "This game");
  std::snprintf(text, sizeof text, "Score %" PRId64, p.score);
  line(kSummaryLeftX, text);
  std::snprintf(text, sizeof text, "Lines %" PRId64, p.lines);
  line(kSummaryLeftX, text);
  std::snprintf(text, sizeof text, "Level %d", p.level);
  line(kSummaryLeftX, text);
  FormatDuration(p.playedMs, time, sizeof time);
  std::snprintf(text, sizeof text, "Time %s", time);
  line(kSummaryLeftX, text);
  // Pieces per minute to one decimal, from tenths rounded half up.
  const std::int64_t tenths =
      p.playedMs > 0 ? (p.piecesLocked * 600000 + p.playedMs / 2) / p.playedMs : 0;
  std::snprintf(text, sizeof text, "Pieces/min %" PRId64 ".%" PRId64, tenths / 10, tenths % 10);
  line(kSummaryLeftX, text);
  static constexpr const char* kClearNames[5] = {"", "Singles", "Doubles", "Triples", "Fours"};
  for (int n = 1; n <= 4; ++n) {
    std::snprintf(text, sizeof text, "%s %" PRId64, kClearNames[n], p.clearCounts[n]);
    line(kSummaryLeftX, text);
  }

  y = kSummaryTopY;
  line(kSummaryRightX, "Best games");
  const RecordsTable& table = Records();
  const int place = LastSoloPlace();
  // The rows, and one scale for all of them that keeps the widest (a long
  // score, a game over an hour) on the screen.
  char rows[kMaxSoloRecords][64];
  const std::size_t count = std::min<std::size_t>(table.solo.size(), kMaxSoloRecords);
  std::size_t widest = 0;
  int widestWidth = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const SoloRecord& r = table.solo[i];
    FormatDuration(r.durationMs, time, sizeof time);
    std::snprintf(rows[i], sizeof rows[i], "%2zu. %" PRId64 "  %" PRId64 " lines  %s", i + 1,
                  r.score, r.lines, time);
    char16_t wide[64];
    const int width = TextWidth(MainFont, WideSummaryText(rows[i], wide), kSummaryScale);
    if (width > widestWidth) {
      widest = i;
      widestWidth = width;
    }
  }
  // Each glyph's advance is rounded to a pixel, so the width does not shrink
  // in step with the scale: shrink until the widest row fits.
  constexpr int kRoom = kSummaryRightEdge - kSummaryRightX;
  float scale = kSummaryScale;
  char16_t wide[64];
  for (int width = widestWidth, tries = 0; width > kRoom && tries < 16; ++tries) {
    scale *= static_cast<float>(kRoom) / static_cast<float>(width) * 0.99f;
    width = TextWidth(MainFont, WideSummaryText(rows[widest], wide), scale);
  }
  for (std::size_t i = 0; i < count; ++i) {
    DrawSummaryLine(kSummaryRightX, y, rows[i],
                    static_cast<int>(i) == place ? kSummaryHighlight : -1, scale);
    y += kSummaryRow;
  }
  // Only a game that counts can miss the table.
  if (place < 0 && LastGameCounted()) line(kSummaryRightX, "Not in the best ten", kSummaryHighlight);
}

namespace {

// In versus, a well the computer plays carries its level (online, the well
// this machine plays carries "You") in small letters
// in the free strip above the wells: at the top left of the screen for the
// first well, at the top right for the second, clear of the frames, the
// garbage meters below it and the pause title between them.
constexpr float kKindLabelScale = 0.25f;
constexpr int kKindLabelMargin = 12;
constexpr int kKindLabelY = 8;
constexpr int kKindLabelAlpha = 220;

// The notice's line: centred across the screen, half-way down.
constexpr float kNoticeScale = 0.4f;
constexpr int kNoticeY = 340;

std::u16string_view ComputerLabel(PlayerKind kind) {
  switch (kind) {
    case PlayerKind::kEasy:
      return u"Computer: easy";
    case PlayerKind::kNormal:
      return u"Computer: normal";
    case PlayerKind::kHard:
      return u"Computer: hard";
    default:
      return {};
  }
}

// In an online game the well this machine plays says so.
std::u16string_view OwnLabel(PlayerKind kind) {
  switch (kind) {
    case PlayerKind::kEasy:
      return u"You: computer, easy";
    case PlayerKind::kNormal:
      return u"You: computer, normal";
    case PlayerKind::kHard:
      return u"You: computer, hard";
    default:
      return u"You";
  }
}

void DrawComputerLabels() {
  if (!MainFont) return;
  const bool online = PlayerKinds[0] == PlayerKind::kOnline || PlayerKinds[1] == PlayerKind::kOnline;
  for (int side = 0; side < 2; ++side) {
    const PlayerKind kind = PlayerKinds[side];
    const std::u16string_view label = !online                   ? ComputerLabel(kind)
                                      : kind == PlayerKind::kOnline ? std::u16string_view()
                                                                    : OwnLabel(kind);
    if (label.empty()) continue;
    const int x = side == 0 ? kKindLabelMargin
                            : static_cast<int>(kScreenWidth) - kKindLabelMargin -
                                  TextWidth(MainFont, label, kKindLabelScale);
    DrawText(MainFont, x, kKindLabelY, label, kKindLabelScale, kKindLabelAlpha, -1, 0);
  }
}

}  // namespace

SpriteQuad* SpriteOfCell(const Cell& cell) {
  if (cell.code == kCellGarbage) return GarbageCellSprite;
  const int piece = CellPiece(cell.code);
  return piece >= 0 ? CellSprites[piece] : nullptr;
}

void DrawGame(bool held) {
  const bool versus = GameMode == kModeVersus;
  DisplaySprite(BackgroundSprite, 0, 0, 0, -1);
  DrawWell(Player1);
  if (versus) DrawWell(Player2);
  DrawTextObject(ScoreText(Player1));
  if (versus) DrawTextObject(ScoreText(Player2));
  if (versus) DrawComputerLabels();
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
    if (!versus) DrawSoloSummary();
    DrawMenuList(GameOverMenuEntries, 550, 300);
  } else if (GameState == kStatePaused) {
    if (MainFont) DrawText(MainFont, 381, 10, u"Game pause", 1.0f, 255, -1, 0, 0.0f);
    DrawMenuList(PauseMenuEntries, 550, 300);
  }
  // A frame held by a watched replay shows the pause title over whatever the
  // game shows (the game's own pause shows it already).
  if (held && GameState != kStatePaused && MainFont) {
    DrawText(MainFont, 381, 10, u"Game pause", 1.0f, 255, -1, 0, 0.0f);
  }
  // The notice comes last, over everything else.
  if (!TheEffects.notice.empty() && MainFont) {
    const int width = TextWidth(MainFont, TheEffects.notice, kNoticeScale);
    DrawText(MainFont, (static_cast<int>(kScreenWidth) - width) / 2, kNoticeY, TheEffects.notice,
             kNoticeScale, 255, -1, 0);
  }
  RenderScene();
}

}  // namespace plodix
