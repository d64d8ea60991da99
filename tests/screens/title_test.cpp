/*
 * Drives the title screen frame by frame on a faked clock. TitlePhase picks the logo letter that
 * is moving, and TitlePhaseStart marks when that phase began. Each TitleScreen call queues glyphs
 * on the loading font's sheet, which the tests read back as character, position and angle. Phases
 * 1 to 7 bring in one piece each, phase 8 flashes the finished logo, and a nonzero return ends the
 * title.
 */
#include <set>
#include <tuple>

#include "screens_fixture.h"

namespace plodix::testing {
namespace {

using TitleTest = ScreensTest;

// One expected frame: t ms after the phase began, the first queued glyph shows ch at (x, y) turned
// by angle, and advances tells whether that frame moves on to the next phase.
struct MovingCase {
  int phase;
  int t;
  char16_t ch;
  int x, y, angle;
  bool advances;
};

// Moving piece of each phase around its time boundaries: a time on a
// boundary belongs to the earlier row; past the last row (or before 0) the
// piece stands at its place and the next phase begins.
const MovingCase kMovingCases[] = {
    {1, 0, u'O', 610, 0, 0, false},        {1, 300, u'O', 610, 0, 0, false},
    {1, 301, u'O', 552, 0, 0, false},      {1, 900, u'O', 552, 306, 0, false},
    {1, 901, u'O', 552, 306, 0, true},     {2, 300, u'I', 610, 0, 180, false},
    {2, 301, u'I', 610, 0, 90, false},     {2, 451, u'I', 610, 0, 0, false},
    {2, 601, u'I', 638, 0, 0, false},      {2, 1200, u'I', 638, 306, 0, false},
    {2, 1201, u'I', 638, 306, 0, true},    {3, 300, u'P', 610, 0, 270, false},
    {3, 450, u'P', 520, 0, 270, false},    {3, 600, u'P', 429, 0, 270, false},
    {3, 750, u'P', 429, 107, 270, false},  {3, 751, u'P', 429, 107, 0, false},
    {3, 1200, u'P', 429, 306, 0, false},   {4, 300, u'D', 610, 0, 0, false},
    {4, 301, u'D', 610, 306, 0, false},    {4, 601, u'D', 610, 306, 0, true},
    {5, 300, u'L', 610, 0, 90, false},     {5, 450, u'L', 488, 0, 90, false},
    {5, 451, u'L', 488, 0, 0, false},      {5, 900, u'L', 488, 306, 0, false},
    {6, 301, u'X', 707, 0, 0, false},      {6, 601, u'X', 707, 306, 0, false},
    {6, 901, u'X', 707, 306, 0, true},     {7, 450, u'2', 520, 0, 180, false},
    {7, 600, u'2', 429, 0, 180, false},    {7, 750, u'2', 520, 107, 180, false},
    {7, 900, u'2', 610, 107, 180, false},  {7, 1050, u'2', 700, 107, 180, false},
    {7, 1200, u'2', 798, 107, 180, false}, {7, 1350, u'2', 798, 190, 90, false},
    {7, 1500, u'2', 798, 190, 0, false},   {7, 1700, u'2', 798, 306, 0, false},
    {7, 1701, u'2', 798, 306, 0, true},    {7, -5, u'2', 798, 306, 0, true},
};

TEST_F(TitleTest, MovingPieceFollowsThePhaseTable) {
  for (const MovingCase& c : kMovingCases) {
    SCOPED_TRACE(::testing::Message() << "phase " << c.phase << " t " << c.t);
    TitlePhase = c.phase;
    // Times are relative to a fixed start, so the row with t -5 puts the clock before the phase
    // began, which the table expects to finish phase 7.
    TitlePhaseStart = 10000;
    plat.clock.now = 10000 + c.t;
    EXPECT_EQ(TitleScreen(), 0);
    const auto& q = Queued(LoadingFont);
    ASSERT_FALSE(q.empty());
    // The moving piece is expected as the first glyph queued this frame.
    EXPECT_EQ(GlyphChar(q[0]), c.ch);
    EXPECT_EQ(std::tie(q[0].x, q[0].y), std::make_tuple(float(c.x), float(c.y)));
    EXPECT_EQ(q[0].angle, c.angle);
    EXPECT_EQ(TitlePhase, c.advances ? c.phase + 1 : c.phase);
    // On an advance, the new phase starts at the frame's own time, not at the boundary it passed.
    EXPECT_EQ(TitlePhaseStart, c.advances ? plat.clock.now : 10000);
    // Rendering empties the display queue, so the next case reads only its own glyphs.
    RenderScene();
  }
}

// The order in which the pieces land, and where (character and column).
using Glyph = std::tuple<char16_t, int, int>;
const Glyph kLanded[] = {{u'O', 552, 306}, {u'I', 638, 306}, {u'P', 429, 306}, {u'D', 610, 306},
                         {u'L', 488, 306}, {u'X', 707, 306}, {u'2', 798, 306}};

TEST_F(TitleTest, LateFrameAdvancesOnePhaseAndShowsTheWholePicture) {
  for (int phase = 1; phase <= 7; ++phase) {
    SCOPED_TRACE(phase);
    TitlePhase = phase;
    // A start of 0 with the clock at 2000 lies past every phase's end in the moving table (the
    // longest, phase 7, ends at 1700), so this single frame has to finish the phase.
    TitlePhaseStart = 0;
    plat.clock.now = 2000;
    EXPECT_EQ(TitleScreen(), 0);
    EXPECT_EQ(TitlePhase, phase + 1);
    EXPECT_EQ(TitlePhaseStart, 2000);
    std::set<Glyph> drawn;
    for (const SpriteQuad& q : Queued(LoadingFont)) {
      drawn.insert({GlyphChar(q), int(q.x), int(q.y)});
      // Landed pieces always stand upright.
      EXPECT_EQ(q.angle, 0);
    }
    std::set<Glyph> expected(kLanded, kLanded + phase);
    EXPECT_EQ(drawn, expected);
    RenderScene();
  }
}

TEST_F(TitleTest, FinishedTitleFlashesThreeTimesThenEnds) {
  struct {
    int t;
    bool shown;
    int result;
  } const cases[] = {{0, false, 0},
                     {299, false, 0},
                     {300, true, 0},
                     {600, true, 0},
                     {601, false, 0},
                     {899, false, 0},
                     {900, true, 0},
                     {1201, false, 0},
                     {1500, true, 0},
                     {1800, true, 0},
                     {1801, false, 1},
                     {3000, false, 1},
                     // A stall past the usual window ends the title too.
                     {3001, false, 1},
                     {9000, false, 1},
                     {-1, false, 0}};
  // The cases bracket three show windows starting at 300, 900 and 1500 ms. From 1801 ms on the
  // call returns 1, and a clock before the start draws nothing and returns 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    TitlePhase = 8;
    TitlePhaseStart = 5000;
    plat.clock.now = 5000 + c.t;
    EXPECT_EQ(TitleScreen(), c.result);
    // Eight glyphs make up "PLODIX 2", space included.
    EXPECT_EQ(Queued(LoadingFont).size(), c.shown ? 8u : 0u);
    if (c.shown) {
      // The logo is drawn from x 429, the column where P lands.
      EXPECT_EQ(Queued(LoadingFont)[0].x, 429.0f);
    }
    RenderScene();
  }
}

TEST_F(TitleTest, EscapeHeldFromTheStartEndsOnTheSecondFrame) {
  Hold({kKeyEscape});
  plat.clock.now = 40;
  // The first frame only sets phase 1 to begin at the current time and draws nothing; the held
  // Escape ends the title on the next call.
  EXPECT_EQ(TitleScreen(), 0);
  EXPECT_EQ(TitlePhase, 1);
  EXPECT_EQ(TitlePhaseStart, 40);
  EXPECT_TRUE(Queued(LoadingFont).empty());
  EXPECT_TRUE(plat.render.viewports.empty());  // nothing rendered on the first frame
  plat.clock.now = 56;
  EXPECT_EQ(TitleScreen(), 1);
}

TEST_F(TitleTest, RegularFramesEndTheTitleAfterAboutNineSeconds) {
  std::int64_t endedAt = -1;
  // Steps in 16 ms frames from 1000 until a call returns nonzero, giving up at 20000.
  for (plat.clock.now = 1000; plat.clock.now < 20000; plat.clock.now += 16) {
    if (TitleScreen()) {
      endedAt = plat.clock.now;
      break;
    }
  }
  // 9.2 s of phases, each ending on the first 16 ms frame after its time.
  EXPECT_GE(endedAt - 1000, 9200);
  EXPECT_LE(endedAt - 1000, 9200 + 9 * 16);
}

}  // namespace
}  // namespace plodix::testing
