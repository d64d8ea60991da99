/*
 * Checks text objects, which lay markup out as runs inside a box and draw them as glyph quads,
 * along with the per-run effects (shake, wave, blink, colour blink, rainbow) and UTF-8 decoding.
 * The fixture builds a font in memory, so every position can be worked out by hand: each printable
 * ASCII glyph is 10 pixels wide and 20 high. Layout tests add markup to an object and read back
 * its runs and its pen (penX, penY, line), which is where the next text goes. Drawing tests call
 * DrawTextObject once per frame, and that call also advances each run's effect state, so the order
 * and count of frames matter. Scene and text-object lists are shared state, so they are reset
 * around every test.
 */
#include "font/text_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "font/bitmap_font.h"
#include "support/fake_platform.h"
#include "scene/scene.h"

namespace plodix {
namespace {

// A font made in memory: every ASCII character is 10 pixels wide and lies in
// a 16 x 8 grid of 10 x 20 cells of a 160 x 160 atlas.
class TextObjectTest : public ::testing::Test {
 protected:
  // The atlas is solid white (every byte 255), so a quad's colours are just the tint. Glyph ch
  // sits at column ch % 16 and row ch / 16: 'B' (66) is at column 2, row 4, which is X 20 and Y
  // 80.
  void SetUp() override {
    ResetScene();
    ResetTextObjects();
    std::vector<std::uint8_t> pixels(160 * 160 * 4, 255);
    TextureId tex = fake.render.CreateTexture(160, 160, pixels.data());
    layer = CreateSpriteLayer(0, 0, 100, 100, 0);
    sheet = CreateSpriteSheet(layer, tex, 3, 2, 1);
    font.atlasTexture = tex;
    font.atlasSheet = sheet;
    font.glyphQuad = CreateSprite(1, 1, sheet);
    font.description.Height = 20;
    font.description.MaxValue = 255;
    // The table has MaxValue + 1 entries; only 32..127 are filled in, and every other entry stays
    // a default Char.
    font.glyphs.assign(256, Char{});
    for (int ch = 32; ch < 128; ++ch)
      font.glyphs[ch] = Char{(ch % 16) * 10, (ch / 16) * 20, 10, 20};
  }
  // Text objects are cleared before the scene they queue into.
  void TearDown() override {
    ResetTextObjects();
    ResetScene();
  }

  // Draws the object once and returns the queued glyph quads of that frame.
  std::vector<SpriteQuad> Frame(TextObject* obj) {
    // Clearing before and after means each call returns exactly one frame's quads, and nothing
    // carries over into the next Frame or a later direct draw.
    sheet->displayQueue.clear();
    DrawTextObject(obj);
    std::vector<SpriteQuad> quads = sheet->displayQueue;
    sheet->displayQueue.clear();
    return quads;
  }

  // Runs are reached by walking an iterator, so i must be below runs.size().
  const TextRun& Run(const TextObject* obj, std::size_t i) {
    auto it = obj->runs.begin();
    std::advance(it, i);
    return *it;
  }

  FakePlatform fake;
  BitmapFont font;
  SpriteLayer* layer = nullptr;
  SpriteSheet* sheet = nullptr;
};

// --- Layout -------------------------------------------------------------------

struct ExpectedRun {
  std::u16string text;
  // Line numbers start at 1; x and y are the run's offsets inside the object's box.
  int line, x, y;
  unsigned effects;  // TextEffectFlag bits the run carries
};

struct LayoutCase {
  const char* name;
  int width, alignment;
  const char* markup;
  std::vector<ExpectedRun> runs;
  // Where the pen ends up after the markup, for comparison with the object.
  int penX, penY, line;
};

// blinkMode 1 and 2 map to different flags, so a run reports at most one kind of blink.
unsigned EffectsOf(const TextRun& r) {
  unsigned e = 0;
  if (r.shakeOn) e |= kEffectShake;
  if (r.waveOn) e |= kEffectWave;
  if (r.blinkMode == 1) e |= kEffectBlink;
  if (r.blinkMode == 2) e |= kEffectColorBlink;
  if (r.rainbowOn) e |= kEffectRainbow;
  return e;
}

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public TextObjectTest, public ::testing::WithParamInterface<LayoutCase> {};

// The box is 500 high, so no case reaches its bottom; that is why every run keeps the full glyph
// height of 20.
TEST_P(LayoutTest, Runs) {
  const LayoutCase& c = GetParam();
  TextObject* obj = CreateTextObject(0, 0, c.width, 500, c.alignment);
  AddTextObjectText(obj, &font, c.markup, 1.0f, 255, -1);
  ASSERT_EQ(obj->runs.size(), c.runs.size());
  for (std::size_t i = 0; i < c.runs.size(); ++i) {
    SCOPED_TRACE(i);
    const TextRun& r = Run(obj, i);
    EXPECT_EQ(r.text, c.runs[i].text);
    EXPECT_EQ(r.line, c.runs[i].line);
    EXPECT_EQ(r.x, c.runs[i].x);
    EXPECT_EQ(r.y, c.runs[i].y);
    EXPECT_EQ(EffectsOf(r), c.runs[i].effects);
    EXPECT_EQ(r.glyphHeight, 20);
  }
  EXPECT_EQ(obj->penX, c.penX);
  EXPECT_EQ(obj->penY, c.penY);
  EXPECT_EQ(obj->line, c.line);
}

// Default settings: wave amplitude 5, shake amplitude 2.
INSTANTIATE_TEST_SUITE_P(
    Markup, LayoutTest,
    ::testing::Values(
        LayoutCase{"CreditsLine",
                   1000,
                   0,
                   "${wave} Sound effect {\\} by Grelvin",
                   {{u"Sound effect ", 1, 0, 5, kEffectWave}, {u"by Grelvin", 1, 130, 5, 0}},
                   230,
                   5,
                   1},
        LayoutCase{"EffectWordsAloneAddNothing", 1000, 0, "${wave} {\\} ${blink}", {}, 0, 0, 1},
        LayoutCase{"EmptyMarkup", 1000, 0, "", {}, 0, 0, 1},
        LayoutCase{"LeadingEffectWord",
                   1000,
                   0,
                   "${rainbow} Hi",
                   {{u"Hi", 1, 0, 0, kEffectRainbow}},
                   20,
                   0,
                   1},
        LayoutCase{"ClosingCharacterAndCaseAreFree",
                   1000,
                   0,
                   "${WAVE] a ${bold} b",
                   {{u"a ", 1, 0, 5, kEffectWave}, {u"b", 1, 20, 5, kEffectWave}},
                   30,
                   5,
                   1},
        LayoutCase{"ColorblinkWinsOverBlink",
                   1000,
                   0,
                   "${blink} ${colorblink} x",
                   {{u"x", 1, 0, 0, kEffectColorBlink}},
                   10,
                   0,
                   1},
        LayoutCase{"ShakeRoomBeforeAndAfter",
                   1000,
                   0,
                   "a ${shake} b {\\} c",
                   {{u"a ", 1, 0, 0, 0}, {u"b ", 1, 22, 0, kEffectShake}, {u"c", 1, 44, 0, 0}},
                   54,
                   0,
                   1},
        LayoutCase{"ShakeAtTheEndHasRoomOnlyBefore",
                   1000,
                   0,
                   "a ${shake} b",
                   {{u"a ", 1, 0, 0, 0}, {u"b", 1, 22, 0, kEffectShake}},
                   32,
                   0,
                   1},
        LayoutCase{
            "WaveMovesTheLineOnce",
            1000,
            0,
            "a ${wave} b {\\} ${wave} c",
            {{u"a ", 1, 0, 5, 0}, {u"b ", 1, 20, 5, kEffectWave}, {u"c", 1, 40, 5, kEffectWave}},
            50,
            5,
            1},
        // "aaaa bbbb" is measured without its space (80 < 100) and kept.
        LayoutCase{"WrapAtTheBox",
                   100,
                   0,
                   "aaaa bbbb cccc",
                   {{u"aaaa bbbb", 1, 0, 0, 0}, {u"cccc", 2, 0, 20, 0}},
                   40,
                   20,
                   2},
        LayoutCase{
            "DoubleSpaceKeepsAnEmptyWord", 1000, 0, "a  b", {{u"a  b", 1, 0, 0, 0}}, 40, 0, 1},
        LayoutCase{"WideWordOverflowsAlone",
                   50,
                   0,
                   "ab wwwwwwww cd",
                   {{u"ab", 1, 0, 0, 0}, {u"wwwwwwww", 2, 0, 20, 0}, {u"cd", 3, 0, 40, 0}},
                   20,
                   40,
                   3},
        LayoutCase{"Centred",
                   1280,
                   1,
                   "aaaaaaaaaa bbbbbbbbbbbbbbbbbbb",
                   {{u"aaaaaaaaaa bbbbbbbbbbbbbbbbbbb", 1, 490, 0, 0}},
                   300,
                   0,
                   1},
        LayoutCase{"CentredRunsSideBySideWithoutShakeRoom",
                   1280,
                   1,
                   "a ${shake} b",
                   {{u"a ", 1, 624, 0, 0}, {u"b", 1, 644, 0, kEffectShake}},
                   32,
                   0,
                   1},
        LayoutCase{"RightAligned", 1280, 2, "abc", {{u"abc", 1, 1250, 0, 0}}, 30, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextObjectTest, CentringIsRedoneAfterEveryRun) {
  TextObject* obj = CreateTextObject(0, 0, 1280, 720, 1);
  AddTextObjectText(obj, &font, "aaaaaaaaaa", 1.0f, 255, -1);
  // "aaaaaaaaaa" is 100 wide, which puts it at (1280 - 100) / 2 = 590.
  EXPECT_EQ(Run(obj, 0).x, 590);
  AddTextObjectText(obj, &font, "bbbbbbbbbbbbbbbbbbbb", 1.0f, 255, -1);
  // Once the line is 300 wide, the first run moves to (1280 - 300) / 2 = 490 and the second
  // follows it at 490 + 100.
  EXPECT_EQ(Run(obj, 0).x, 490);
  EXPECT_EQ(Run(obj, 1).x, 590);
  // Odd free space: the half is rounded down.
  TextObject* odd = CreateTextObject(0, 0, 101, 720, 1);
  AddTextObjectText(odd, &font, "abc", 1.0f, 255, -1);
  // "abc" is 30 wide: (101 - 30) / 2 = 35.5 becomes 35.
  EXPECT_EQ(Run(odd, 0).x, 35);
}

TEST_F(TextObjectTest, WaveRoomGrowsOnlyByTheLargerAmplitudeAndFeedsLineSteps) {
  // Speed 0.2 and amplitude 10; the run fields below confirm which argument is which.
  SetWaveEffect(0.2f, 10);
  TextObject* obj = CreateTextObject(0, 0, 1000, 720, 0);
  AddTextObjectText(obj, &font, "a ${wave} b", 1.0f, 255, -1);
  // A wave on the line adds room above the whole line equal to its amplitude, so the plain "a "
  // before the wave also drops to 10.
  EXPECT_EQ(Run(obj, 0).y, 10);
  EXPECT_EQ(Run(obj, 1).waveAmplitude, 10);
  EXPECT_FLOAT_EQ(Run(obj, 1).waveSpeed, 0.2f);
  SetWaveEffect(0.2f, 15);
  AddTextObjectText(obj, &font, "${wave} c", 1.0f, 255, -1);
  // With amplitude 15 the room becomes 15, not 10 + 15: only the amount above the old largest
  // amplitude is added.
  EXPECT_EQ(Run(obj, 0).y, 15);
  EXPECT_EQ(Run(obj, 1).y, 15);
  EXPECT_EQ(Run(obj, 2).y, 15);
  // 0 means the line step succeeded; the step adds 15 of room below, the glyph height of 20, and
  // the 15 of room already above.
  EXPECT_EQ(NewTextObjectLine(obj), 0);
  EXPECT_EQ(obj->penY, 15 + 20 + 15);
  // Every later line step adds the largest amplitude, even without a wave.
  AddTextObjectLine(obj, &font, "plain", 1.0f, 255, -1);
  EXPECT_EQ(Run(obj, 3).y, 50);
  // The next line starts where the pen was (50) and steps by 20 + 15, even though "plain" has no
  // wave.
  EXPECT_EQ(obj->penY, 50 + 20 + 15);
}

TEST_F(TextObjectTest, LinesReachingBelowTheBoxAreCutThenDropped) {
  font.description.Height = 80;
  TextObject* obj = CreateTextObject(0, 0, 50, 60, 0);
  // The box is 50 wide, so "bbbb" would wrap to a second line at y 80, entirely below the 60-high
  // box, and is dropped. The first line is 80 high and is cut to 60.
  AddTextObjectText(obj, &font, "aaaa bbbb", 1.0f, 255, -1);
  ASSERT_EQ(obj->runs.size(), 1u);
  EXPECT_EQ(Run(obj, 0).text, u"aaaa");
  EXPECT_EQ(Run(obj, 0).glyphHeight, 60);
  // The pen still moves down and counts the line, even though nothing was kept there.
  EXPECT_EQ(obj->penY, 80);
  EXPECT_EQ(obj->line, 2);

  // At scale 2 the cut is in atlas pixels: (30 - 0) / 2.
  font.description.Height = 20;
  TextObject* big = CreateTextObject(0, 0, 500, 30, 0);
  AddTextObjectText(big, &font, "x", 2.0f, 255, -1);
  // The box leaves 30 screen pixels, and at scale 2 that is 15 pixels of atlas.
  EXPECT_EQ(Run(big, 0).glyphHeight, 15);
}

TEST_F(TextObjectTest, WaveRoomPushingALineBelowTheBoxShowsNothingOfIt) {
  // The second line starts at 20, inside the 22-pixel box; the wave's room
  // moves it to 25, below the bottom edge.
  TextObject* obj = CreateTextObject(0, 0, 500, 22, 0);
  AddTextObjectLine(obj, &font, "ab", 1.0f, 255, -1);
  AddTextObjectText(obj, &font, "${wave} cd", 1.0f, 255, -1);
  ASSERT_EQ(obj->runs.size(), 2u);
  // The line starts at 20, plus 5 of room for the default wave amplitude.
  EXPECT_EQ(Run(obj, 1).y, 25);
  EXPECT_EQ(Run(obj, 1).glyphHeight, 0);
  // Even a zero-height run must never queue a quad with negative height or an upside-down texture
  // range.
  for (const SpriteQuad& q : Frame(obj)) {
    EXPECT_GE(q.zoomHeight, 0);
    EXPECT_GE(q.v[2], q.v[0]);
  }
}

TEST_F(TextObjectTest, NewLineNeedsARun) {
  TextObject* obj = CreateTextObject(0, 0, 500, 500, 0);
  // -1 when the object has no runs to step from.
  EXPECT_EQ(NewTextObjectLine(obj), -1);
  AddTextObjectLine(obj, &font, "", 1.0f, 255, -1);
  // Empty text adds no run, so there is nothing to step from and both line and pen stay where they
  // were.
  EXPECT_EQ(obj->line, 1);
  EXPECT_EQ(obj->penY, 0);
  AddTextObjectLine(obj, &font, "ab", 1.5f, 255, -1);
  EXPECT_EQ(obj->line, 2);
  EXPECT_EQ(obj->penX, 0);
  // "ab" at scale 1.5 makes the line step 20 x 1.5 = 30.
  EXPECT_EQ(obj->penY, 30);
}

TEST_F(TextObjectTest, RunsCarryTheCallsLookAndTheSettingsOfTheirTime) {
  // Step 1 and amplitude 10, taken from the run fields checked below.
  SetShakeEffect(1, 10);
  TextObject* obj = CreateTextObject(0, 0, 500, 500, 0);
  AddTextObjectText(obj, &font, "${shake} ${colorblink} ${rainbow} \xC3\xA9t\xC3\xA9", 0.5f, 77,
                    RGB(1, 2, 3));
  // Changing the settings after the text is added leaves the existing run's copy alone.
  SetShakeEffect(2, 2);
  const TextRun& r = Run(obj, 0);
  EXPECT_EQ(r.text, u"\u00e9t\u00e9");
  EXPECT_EQ(r.alpha, 77);
  EXPECT_EQ(r.color, RGB(1, 2, 3));
  EXPECT_FLOAT_EQ(r.scale, 0.5f);
  EXPECT_EQ(r.shakeAmplitude, 10);
  EXPECT_FLOAT_EQ(r.shakeStep, 1.0f);
  EXPECT_EQ(r.blinkMode, 2);
  // The blink period and the rainbow speed and spread are not set by this test, so these are their
  // defaults.
  EXPECT_EQ(r.blinkPeriod, 30);
  EXPECT_EQ(r.blinkColor, 0);
  EXPECT_FLOAT_EQ(r.rainbowSpeed, 0.04f);
  EXPECT_FLOAT_EQ(r.rainbowSpread, 0.1f);
  // The shake adds room equal to its amplitude (10) before the run.
  EXPECT_EQ(r.x, 10);
}

TEST_F(TextObjectTest, MoveAndFree) {
  TextObject* obj = CreateTextObject(10, 20, 500, 500, 0);
  // Mode 1 moves the object by the given amount, mode 0 sets its position, and mode 7 leaves it
  // where it was.
  MoveTextObject(obj, 5, 6, 1);
  EXPECT_EQ(obj->x, 15.0f);
  EXPECT_EQ(obj->y, 26.0f);
  MoveTextObject(obj, 1, 2, 0);
  EXPECT_EQ(obj->x, 1.0f);
  MoveTextObject(obj, 100, 100, 7);
  EXPECT_EQ(obj->y, 2.0f);
  TextObject* other = CreateTextObject(0, 0, 1, 1, 0);
  // Freeing takes the object out of the shared list; freeing null also returns 0.
  EXPECT_EQ(FreeTextObject(obj), 0);
  EXPECT_EQ(FreeTextObject(nullptr), 0);
  ASSERT_EQ(TextObjects().size(), 1u);
  EXPECT_EQ(&TextObjects().front(), other);
}

TEST(Utf8Test, DecodesToUtf16) {
  // Two- and three-byte sequences each become one UTF-16 unit; the four-byte one becomes a
  // surrogate pair.
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC"), u"a\u00e9\u20ac");
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
  // A cut-off sequence gives one replacement character, and a following ASCII byte is kept. The
  // overlong pair gives one replacement per byte, and an encoded surrogate gives a single
  // replacement.
  EXPECT_EQ(DecodeUtf8("\xC3"), u"\uFFFD");
  EXPECT_EQ(DecodeUtf8("\xC3x"), u"\uFFFDx");
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), u"\uFFFD");
}

// --- Drawing -------------------------------------------------------------------

TEST_F(TextObjectTest, GlyphsArePlacedClippedAndTinted) {
  TextObject* obj = CreateTextObject(100, 50, 500, 500, 0);
  // At scale 1.5 each glyph is 15 by 30, so 'B' starts at 100 + 15.
  AddTextObjectText(obj, &font, "AB", 1.5f, 200, RGB(10, 20, 30));
  std::vector<SpriteQuad> q = Frame(obj);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].x, 100);
  EXPECT_EQ(q[1].x, 115);
  EXPECT_EQ(q[1].y, 50);
  EXPECT_EQ(q[1].zoomWidth, 15);
  EXPECT_EQ(q[1].zoomHeight, 30);
  // 'B' is 66: column 2, row 4 of the grid.
  EXPECT_FLOAT_EQ(q[1].u[0], 20 / 160.0f);
  // 'B' covers atlas rows 80..100 of the 160-high texture.
  EXPECT_FLOAT_EQ(q[1].v[0], 80 / 160.0f);
  EXPECT_FLOAT_EQ(q[1].v[3], 100 / 160.0f);
  // The quad colour is the run colour with the run alpha as its alpha.
  EXPECT_EQ(q[1].colors[2], RGBA(10, 20, 30, 200));
}

TEST_F(TextObjectTest, CutGlyphsShowOnlyTheirTopUnstretched) {
  // A 12-high box over a 20-high glyph.
  TextObject* obj = CreateTextObject(0, 0, 500, 12, 0);
  AddTextObjectText(obj, &font, "A", 1.0f, 255, -1);
  std::vector<SpriteQuad> q = Frame(obj);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].zoomHeight, 12);
  // The texture range shrinks with the quad to 12 atlas rows, so the top is cut off rather than
  // squeezed.
  EXPECT_FLOAT_EQ(q[0].v[2] - q[0].v[0], 12 / 160.0f);
}

TEST_F(TextObjectTest, DrawingGoesThroughTheRenderBackend) {
  TextObject* obj = CreateTextObject(40, 30, 500, 500, 0);
  AddTextObjectText(obj, &font, "Hi", 1.0f, 0, -1);
  DrawTextObject(obj);
  RenderScene();
  ASSERT_EQ(fake.render.frame.size(), 1u);
  const auto& call = fake.render.frame[0];
  ASSERT_EQ(call.vertices.size(), 8u);
  // There are four vertices per quad, so index 4 is the first corner of the second glyph and index
  // 7 its opposite corner; "i" starts at 40 + 10.
  EXPECT_EQ(call.vertices[4].x, 50);  // top-left corner of "i"
  EXPECT_EQ(call.vertices[4].y, 30);
  EXPECT_EQ(call.vertices[7].x, 60);  // bottom-right corner
  EXPECT_EQ(call.vertices[7].y, 50);
}

TEST_F(TextObjectTest, BlinkPhasesAndFrozenEffectsWhileHidden) {
  TextObject* obj = CreateTextObject(0, 0, 500, 500, 0);
  AddTextObjectText(obj, &font, "${blink} ${shake} ab", 1.0f, 255, RGB(9, 9, 9));
  TextObject* cb = CreateTextObject(0, 0, 500, 500, 0);
  AddTextObjectText(cb, &font, "${colorblink} x", 1.0f, 128, RGB(9, 9, 9));
  // With the default period of 30, frames 1-29 and 60-89 are in the hidden phase and 30-59 and
  // 90-95 are shown.
  for (int frame = 1; frame <= 95; ++frame) {
    SCOPED_TRACE(frame);
    bool shown = (frame / 30) % 2 == 1;
    std::vector<SpriteQuad> q = Frame(obj);
    // Blink drops the quads altogether while hidden.
    EXPECT_EQ(q.size(), shown ? 2u : 0u);
    std::vector<SpriteQuad> c = Frame(cb);
    ASSERT_EQ(c.size(), 1u);
    // Colour blink keeps the quad and swaps its colour for blinkColor (black here), keeping the
    // run's alpha.
    EXPECT_EQ(c[0].colors[0], shown ? RGBA(9, 9, 9, 128) : RGBA(0, 0, 0, 128));
    if (frame == 29) {
      // Effects do not advance while the run is hidden, so the shake offset is still 0 just before
      // the run first shows.
      EXPECT_EQ(Run(obj, 0).shakeOffset, 0.0f);  // hidden: the shake stood still
    }
    if (frame == 30) {
      // Frame 30 is the first shown frame, so the shake takes its first step here.
      EXPECT_EQ(q[0].x, 2 + 2);  // room 2, first shake step 2
    }
  }
}

TEST_F(TextObjectTest, ShakeMovesTheRunDiagonally) {
  TextObject* obj = CreateTextObject(0, 100, 500, 500, 0);
  AddTextObjectText(obj, &font, "${shake} ab", 1.0f, 255, -1);
  // The default shake moves 2 across and 1 down per step and comes back every 4 frames; the base x
  // is the 2 of shake room.
  const int dxs[] = {2, 0, -2, 0, 2, 0};
  const int dys[] = {1, 0, -1, 0, 1, 0};
  for (int f = 0; f < 6; ++f) {
    std::vector<SpriteQuad> q = Frame(obj);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].x, 2 + dxs[f]) << f;
    EXPECT_EQ(q[1].x, 12 + dxs[f]) << f;
    EXPECT_EQ(q[1].y, 100 + dys[f]) << f;
  }
}

TEST(TextEffectTest, ShakeSwayWithStep1Amplitude10) {
  TextRun run;
  run.shakeOn = 1;
  run.shakeStep = 1;
  run.shakeAmplitude = 10;
  std::vector<std::int64_t> got, want;
  // The offset climbs by the step to +amplitude, turns back down to -amplitude, then climbs again,
  // so one full cycle is 40 calls.
  for (int f = 0; f < 41; ++f) got.push_back(AdvanceShake(run));
  for (int v = 1; v <= 10; ++v) want.push_back(v);
  for (int v = 9; v >= -10; --v) want.push_back(v);
  for (int v = -9; v <= 1; ++v) want.push_back(v);
  EXPECT_EQ(got, want);
}

TEST_F(TextObjectTest, WaveReplacesShakeHeightAndOneGlyphStandsStill) {
  SetWaveEffect(0.2f, 10);
  TextObject* one = CreateTextObject(0, 0, 500, 500, 0);
  AddTextObjectText(one, &font, "${wave} a", 1.0f, 255, -1);
  // A single glyph never moves: the phase is only stepped when the second glyph is drawn.
  for (int f = 0; f < 60; ++f) EXPECT_EQ(Frame(one)[0].y, 10);
  EXPECT_EQ(Run(one, 0).wavePhase, 0.0f);

  TextObject* obj = CreateTextObject(0, 0, 500, 500, 0);
  AddTextObjectText(obj, &font, "${shake} ${wave} abc", 1.0f, 255, -1);
  std::vector<SpriteQuad> q = Frame(obj);
  ASSERT_EQ(q.size(), 3u);
  // Glyph 0 uses the phase before this frame's step, glyphs 1 and 2 the new one.
  EXPECT_EQ(q[0].y, 10 + 0);
  EXPECT_EQ(q[1].y, 10 + std::lround(10 * std::sin(2 * std::numbers::pi * 1.2 / 10)));
  EXPECT_EQ(q[2].y, 10 + std::lround(10 * std::sin(2 * std::numbers::pi * 2.2 / 10)));
  // 2 of shake room plus the first shake step of 2.
  EXPECT_EQ(q[0].x, 2 + 2);  // the shake still moves it sideways
}

TEST(TextEffectTest, WavePhaseWrapsAndZeroAmplitudeGivesNoOffset) {
  TextRun run;
  run.waveOn = 1;
  run.waveSpeed = 0.2f;
  run.waveAmplitude = 10;
  int frames = 0;
  // At a speed of 0.2 the phase comes back to exactly 0 after about 50 steps.
  do {
    WaveOffset(run, 1);
    ++frames;
  } while (run.wavePhase != 0 && frames < 100);
  EXPECT_NEAR(frames, 50, 1);
  // The amplitude is left unset, and the offset is 0 at every glyph index.
  TextRun flat;
  flat.waveOn = 1;
  flat.waveSpeed = 0.2f;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(WaveOffset(flat, i), 0);
}

struct HueCase {
  // The run's phase and spread, the glyph index, and the expected colour.
  float phase, spread;
  std::int64_t i;
  std::int64_t color;
};

class RainbowTest : public ::testing::TestWithParam<HueCase> {};

TEST_P(RainbowTest, Colour) {
  TextRun run;
  run.rainbowOn = 1;
  run.rainbowPhase = GetParam().phase;
  run.rainbowSpread = GetParam().spread;
  EXPECT_EQ(RainbowColor(run, GetParam().i), GetParam().color);
}

// Every phase here is chosen so each expected channel is 0 or 255; both phase 0 and phase pi give
// red.
INSTANTIATE_TEST_SUITE_P(
    Hues, RainbowTest,
    ::testing::Values(HueCase{0, 0.1f, 0, RGB(255, 0, 0)},  // hue 360
                      HueCase{static_cast<float>(std::numbers::pi), 0, 0, RGB(255, 0, 0)},  // hue 0
                      HueCase{static_cast<float>(std::numbers::pi / 2), 0, 0, RGB(0, 255, 255)},
                      HueCase{static_cast<float>(std::acos(-1.0 / 3)), 0, 0, RGB(0, 255, 0)},
                      HueCase{static_cast<float>(std::acos(1.0 / 3)), 0, 0, RGB(0, 0, 255)}));

TEST(TextEffectTest, RainbowPhaseAdvancesAtTheSecondGlyphAndWraps) {
  TextRun run;
  run.rainbowOn = 1;
  run.rainbowSpeed = 0.04f;
  run.rainbowSpread = 0.1f;
  RainbowColor(run, 0);
  // Glyph 0 leaves the phase alone; the step happens at glyph 1.
  EXPECT_EQ(run.rainbowPhase, 0.0f);
  RainbowColor(run, 1);
  EXPECT_EQ(run.rainbowPhase, 0.04f);
  // 6.28 + 0.04 = 6.32 is past 2 pi, and the phase comes back as exactly 0 rather than the
  // remainder.
  run.rainbowPhase = 6.28f;
  RainbowColor(run, 1);
  EXPECT_EQ(run.rainbowPhase, 0.0f);
}

TEST_F(TextObjectTest, AlphaZeroIgnoresEveryColour) {
  TextObject* obj = CreateTextObject(0, 0, 500, 500, 0);
  // With alpha 0, none of the run colour, colour blink or rainbow reaches the quads. The 40 frames
  // cross the colour blink's switch at frame 30.
  AddTextObjectText(obj, &font, "${colorblink} ${rainbow} abc", 1.0f, 0, RGB(1, 2, 3));
  for (int f = 0; f < 40; ++f) {
    for (const SpriteQuad& q : Frame(obj)) {
      for (std::int64_t c : q.colors) EXPECT_EQ(c, RGBA(255, 255, 255, 255));
    }
  }
}

TEST_F(TextObjectTest, SteadyDrawingAllocatesNothingNew) {
  TextObject* obj = CreateTextObject(0, 0, 500, 500, 0);
  AddTextObjectText(obj, &font, "${wave} ${rainbow} ${shake} hello world", 1.0f, 255, -1);
  // The first draw sizes the queue; after that std::vector::clear keeps the storage, so equal
  // pointer and capacity show that later frames never grow it.
  DrawTextObject(obj);
  const SpriteQuad* buffer = sheet->displayQueue.data();
  std::size_t capacity = sheet->displayQueue.capacity();
  for (int f = 0; f < 10; ++f) {
    sheet->displayQueue.clear();
    DrawTextObject(obj);
  }
  EXPECT_EQ(sheet->displayQueue.data(), buffer);
  EXPECT_EQ(sheet->displayQueue.capacity(), capacity);
}

}  // namespace
}  // namespace plodix
