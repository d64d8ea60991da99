// The title: each letter of "PLODIX" (and the "2") appears at the top edge,
// jumps sideways to its column, some of them lying on their side or upside
// down, and drops into the title row; then the whole title flashes three
// times and the main menu takes over. Motion is by discrete jumps at fixed
// times after the start of each phase.
#include "screens/title.h"

#include <array>
#include <string_view>

#include "font/bitmap_font.h"
#include "input/actions.h"
#include "media/media.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "scene/scene.h"

namespace plodix {

namespace {

constexpr std::u16string_view kTitle = u"PLODIX 2";
constexpr int kTitleX = 429;    // left edge of the title
constexpr int kTitleRow = 306;  // y of the title row
constexpr int kMidLeft = 520;   // waypoint between the drop column and the left end
constexpr int kMidRight = 700;  // waypoint on the way to the "2"

// Where a moving piece stands: a fixed x, or the final column of a piece of
// the title (letters 1 to 6, 7 for the "2").
struct Place {
  int column;  // 0: use x
  int x;
};
constexpr Place At(int x) { return {0, x}; }
constexpr Place Col(int column) { return {column, 0}; }
// Every letter starts in the column where letter 4 ends.
constexpr Place kDrop = Col(4);

// One row of a phase: up to tEnd ms (inclusive) after the phase began.
struct Row {
  int tEnd;
  Place place;
  int y;
  int angle;
};

struct Phase {
  int piece;  // 1..6 a letter, 7 the "2"
  int rowCount;
  std::array<Row, 10> rows;
  // Pieces drawn in place while this phase runs: either single letters or,
  // when prefix > 0, the first prefix characters of the title in one string.
  std::array<int, 4> inPlace;
  int prefix;
};

// Phases 1 to 7. After the last row ("later", or a negative time) the piece
// stands at its final place and the next phase begins.
constexpr std::array<Phase, 7> kPhases = {{
    {3, 3, {{{300, kDrop, 0, 0}, {600, Col(3), 0, 0}, {900, Col(3), kTitleRow, 0}}}, {}, 0},
    {5,
     5,
     {{{300, kDrop, 0, 180},
       {450, kDrop, 0, 90},
       {600, kDrop, 0, 0},
       {900, Col(5), 0, 0},
       {1200, Col(5), kTitleRow, 0}}},
     {3},
     0},
    {1,
     6,
     {{{300, kDrop, 0, 270},
       {450, At(kMidLeft), 0, 270},
       {600, Col(1), 0, 270},
       {750, Col(1), 107, 270},
       {900, Col(1), 107, 0},
       {1200, Col(1), kTitleRow, 0}}},
     {3, 5},
     0},
    {4, 2, {{{300, kDrop, 0, 0}, {600, Col(4), kTitleRow, 0}}}, {1, 3, 5}, 0},
    {2,
     4,
     {{{300, kDrop, 0, 90},
       {450, Col(2), 0, 90},
       {600, Col(2), 0, 0},
       {900, Col(2), kTitleRow, 0}}},
     {1, 3, 4, 5},
     0},
    {6, 3, {{{300, kDrop, 0, 0}, {600, Col(6), 0, 0}, {900, Col(6), kTitleRow, 0}}}, {}, 5},
    {7,
     10,
     {{{300, kDrop, 0, 180},
       {450, At(kMidLeft), 0, 180},
       {600, Col(1), 0, 180},
       {750, At(kMidLeft), 107, 180},
       {900, kDrop, 107, 180},
       {1050, At(kMidRight), 107, 180},
       {1200, Col(7), 107, 180},
       {1350, Col(7), 190, 90},
       {1500, Col(7), 190, 0},
       {1700, Col(7), kTitleRow, 0}}},
     {},
     6},
}};

// Character of the title drawn for a piece.
std::u16string_view PieceText(int piece) { return kTitle.substr(piece == 7 ? 7 : piece - 1, 1); }

// Final x of a piece: the title's left edge plus the advance of everything
// before it, so the letters land exactly where drawing the whole title puts
// them.
int ColumnX(int piece) {
  const std::size_t index = piece == 7 ? 7 : piece - 1;
  return kTitleX + TextWidth(LoadingFont, kTitle.substr(0, index), 1.0f);
}

int PlaceX(const Place& p) { return p.column ? ColumnX(p.column) : p.x; }

void DrawPiece(int piece, int x, int y, int angle) {
  DrawText(LoadingFont, x, y, PieceText(piece), 1.0f, 255, -1, angle, 0.0f);
}

void DrawWholeTitle(std::size_t length) {
  DrawText(LoadingFont, kTitleX, kTitleRow, kTitle.substr(0, length), 1.0f, 255, -1, 0, 0.0f);
}

// Phase 8: the finished title flashes three times, dark in between.
// Answers 1 once the last flash is over.
int ShowFinishedTitle(std::int64_t t) {
  if (t > 1800) return 1;  // also after a stall that skipped the usual window
  if ((t >= 300 && t <= 600) || (t >= 900 && t <= 1200) || (t >= 1500 && t <= 1800)) {
    DrawWholeTitle(kTitle.size());
  }
  return 0;
}

}  // namespace

int TitleScreen() {
  if (TitlePhase == 0) {
    TitlePhaseStart = NowMs();
    TitlePhase = 1;
    return 0;
  }
  RenderScene();
  Keyboard& keyboard = *Plat().keyboard;
  keyboard.Snapshot();
  if (keyboard.KeyDown(kKeyEscape)) return 1;

  const std::int64_t now = NowMs();
  const std::int64_t t = now - TitlePhaseStart;
  if (TitlePhase >= 8) return ShowFinishedTitle(t);

  const Phase& phase = kPhases[TitlePhase - 1];
  const Row* row = nullptr;
  std::int64_t from = 0;
  for (int i = 0; i < phase.rowCount; ++i) {
    if (t >= from && t <= phase.rows[i].tEnd) {
      row = &phase.rows[i];
      break;
    }
    from = phase.rows[i].tEnd + 1;
  }
  if (row) {
    DrawPiece(phase.piece, PlaceX(row->place), row->y, row->angle);
  } else {
    DrawPiece(phase.piece, ColumnX(phase.piece), kTitleRow, 0);
    ++TitlePhase;
    TitlePhaseStart = now;
  }

  // What stood in place when this frame began, so the frame that ends a phase
  // still shows the whole picture.
  if (phase.prefix > 0) {
    DrawWholeTitle(phase.prefix);
  } else {
    for (int piece : phase.inPlace) {
      if (piece) DrawPiece(piece, ColumnX(piece), kTitleRow, 0);
    }
  }
  return 0;
}

void ResetTitleScreen() {
  TitlePhase = 0;
  TitlePhaseStart = 0;
}

}  // namespace plodix
