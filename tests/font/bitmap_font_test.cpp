#include "font/bitmap_font.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "font/font_pack.h"
#include "support/fake_platform.h"
#include "scene/scene.h"
#include "support/test_png.h"

namespace plodix {
namespace {

// Atlas 64 x 32. Glyphs: A 15 wide, B 10 wide, space 5 wide, all 20 high;
// Z has a record but is not in String, C is in String without a record, and
// e-acute lies above MaxValue.
std::string TestDescription(int maxValue = 200) {
  Font f;
  f.Name = "Test";
  f.Size = 20;
  f.String =
      "AB C\xc3\xa9"
      "A";
  f.Height = 25;
  f.MaxValue = static_cast<std::uint16_t>(maxValue);
  return FontDescriptionJson(f, {{"A", {0, 0, 15, 20}},
                                 {"B", {15, 0, 10, 20}},
                                 {" ", {25, 0, 5, 20}},
                                 {"Z", {30, 0, 9, 20}},
                                 {"\xc3\xa9", {40, 0, 9, 20}}});
}

std::vector<std::uint8_t> Pack(std::string_view description,
                               const std::vector<std::uint8_t>& atlas) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(WriteFontPack(description, atlas.data(), atlas.size(), &bytes));
  return bytes;
}

class BitmapFontTest : public ::testing::Test {
 protected:
  BitmapFontTest() {
    ResetScene();
    layer = CreateSpriteLayer(0, 0, 100, 100, 0);
  }
  ~BitmapFontTest() override { ResetScene(); }

  BitmapFont* Load(std::string_view description) {
    const std::vector<std::uint8_t> bytes = Pack(description, atlas);
    return CatchBitmapFont(bytes.data(), bytes.size(), layer);
  }

  FakePlatform fake;
  SpriteLayer* layer = nullptr;
  std::vector<std::uint8_t> atlas = testing::GradientPng(64, 32);
};

TEST_F(BitmapFontTest, LoadsDescriptionAtlasAndGlyphTable) {
  BitmapFont* font = Load(TestDescription());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->description.Name, "Test");
  EXPECT_EQ(font->description.Height, 25);
  EXPECT_EQ(font->description.Shadow, 0);
  ASSERT_EQ(font->glyphs.size(), 201u);
  EXPECT_EQ(font->glyphs['A'].Width, 15);
  EXPECT_EQ(font->glyphs['B'].X, 15);
  EXPECT_EQ(font->glyphs[' '].Width, 5);
  EXPECT_EQ(font->glyphs['Z'].Width, 0);         // record but not in String
  EXPECT_EQ(font->glyphs['C'].Width, 0);         // in String, no record
  EXPECT_EQ(GlyphOf(font, u'\u00e9').Width, 0);  // above MaxValue
  ASSERT_NE(font->atlasSheet, nullptr);
  EXPECT_EQ(font->atlasSheet->textureWidth, 64);
  EXPECT_EQ(font->glyphQuad->width, 1.0f);

  EXPECT_EQ(FreeBitmapFont(font), 0);
  EXPECT_TRUE(layer->sheets.empty());
  EXPECT_TRUE(fake.render.textures.empty());
  EXPECT_EQ(FreeBitmapFont(nullptr), 0);
}

TEST_F(BitmapFontTest, MeasuresWithPerGlyphRounding) {
  BitmapFont* font = Load(TestDescription());
  ASSERT_NE(font, nullptr);
  struct Case {
    std::u16string text;
    float scale;
    int width, height;
  } cases[] = {
      {u"", 1, 0, 25},        {u"A", 1, 15, 25},
      {u"AB A", 1, 45, 25},   {u"AZC\u00e9\uffff", 1, 15, 25},  // glyphless characters advance 0
      {u"A\nBBB", 1, 30, 50}, {u"A\n", 1, 15, 50},              // the empty last line counts
      {u"BA", 0.5f, 12, 12},  // 5 + 7.5 = 12.5 rounds to even; 12.5 too
      {u"AAA", 0.5f, 24, 12}, {u"B\nB\nB", 1.5f, 15, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " at " + std::to_string(c.scale));
    EXPECT_EQ(TextWidth(font, c.text, c.scale), c.width);
    EXPECT_EQ(TextHeight(font, c.text, c.scale), c.height);
  }
  EXPECT_EQ(TextWidth(nullptr, u"A", 1), 0);
  FreeBitmapFont(font);
}

TEST_F(BitmapFontTest, DrawTextQueuesOneQuadPerCharacter) {
  BitmapFont* font = Load(TestDescription());
  ASSERT_NE(font, nullptr);
  DrawText(font, 100, 50, u"AB\nZA", 1, 0, 0, 0);
  DrawText(font, 0, 0, u"BA", 0.5f, 128, RGB(255, 0, 0), 90, 2.0f);
  RenderScene();
  ASSERT_EQ(fake.render.frame.size(), 1u);
  const std::vector<Vertex>& v = fake.render.frame[0].vertices;
  ASSERT_EQ(v.size(), 6u * 4);
  struct Box {
    float x0, y0, x1, y1;
  };
  auto box = [&](int quad) {
    return Box{v[quad * 4].x, v[quad * 4].y, v[quad * 4 + 3].x, v[quad * 4 + 3].y};
  };
  const Box want[] = {
      {100, 50, 114, 70},  // A: 15 wide drawn 14 (even half size), advances 15
      {115, 50, 125, 70},  // B
      {100, 75, 100, 75},  // Z has no glyph: empty, no advance
      {100, 75, 114, 95},  // A on the second line, 25 lower
      {0, 0, 0, 0},        // placeholder, checked below (rotated)
      {0, 0, 0, 0},
  };
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    EXPECT_FLOAT_EQ(box(q).x0, want[q].x0);
    EXPECT_FLOAT_EQ(box(q).y0, want[q].y0);
    EXPECT_FLOAT_EQ(box(q).x1, want[q].x1);
    EXPECT_FLOAT_EQ(box(q).y1, want[q].y1);
  }
  EXPECT_FLOAT_EQ(v[4].u, 15.0f / 64);  // B's clip
  EXPECT_FLOAT_EQ(v[7].v, 20.0f / 32);
  EXPECT_EQ(v[0].a, 255);  // alpha 0: the atlas colours show unchanged

  // "BA" at scale 0.5, heights doubled, each glyph turned 90 degrees about its
  // own centre: B is 5 x 40 (half 2 x 20), A 8 x 40 placed 5 further right.
  EXPECT_NEAR(v[16].x, 2 + 20, 1e-4);
  EXPECT_NEAR(v[16].y, 20 - 2, 1e-4);
  EXPECT_NEAR(v[20].x, 5 + 4 + 20, 1e-4);
  EXPECT_EQ((std::array<int, 4>{v[20].r, v[20].g, v[20].b, v[20].a}),
            (std::array<int, 4>{255, 0, 0, 128}));
  EXPECT_EQ(font->glyphQuad->angle, 90);  // the quad keeps the last angle
  FreeBitmapFont(font);
}

TEST_F(BitmapFontTest, LoadsFromAFile) {
  const std::string path = ::testing::TempDir() + "bitmap_font_test.afg";
  const std::string description = TestDescription();
  ASSERT_TRUE(WriteFontPackFile(path, description, atlas.data(), atlas.size()));
  BitmapFont* font = LoadBitmapFont(path, layer);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyphs['A'].Width, 15);
  FreeBitmapFont(font);
  std::remove(path.c_str());
  EXPECT_EQ(LoadBitmapFont(path, layer), nullptr);
}

// A 7-Zip archive with the description as its only entry.
std::vector<std::uint8_t> OneEntryPack(std::string_view description) {
  std::vector<std::uint8_t> bytes(1 << 16);
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  archive_write_open_memory(a, bytes.data(), bytes.size(), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "Font.json");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(description.size()));
  archive_write_header(a, entry);
  archive_write_data(a, description.data(), description.size());
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
  bytes.resize(used);
  return bytes;
}

// What a loaded pack gave: A's glyph rectangle and the description fields the
// cases change, or "none".
std::string Summary(const BitmapFont* font) {
  if (!font) return "none";
  const Char& a = GlyphOf(font, u'A');
  const Font& d = font->description;
  return "A " + std::to_string(a.X) + " " + std::to_string(a.Y) + " " + std::to_string(a.Width) +
         " " + std::to_string(a.Height) + ", height " + std::to_string(d.Height) + ", size " +
         std::to_string(d.Size) + ", name '" + d.Name + "'";
}

// Every kind of odd or damaged pack: the ones that cannot give a font come
// back null and leave nothing behind; the others load with what they hold.
TEST_F(BitmapFontTest, PackCases) {
  const std::string good = TestDescription();
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return Pack(s, atlas);
  };
  // good with an extra member whose value nests depth levels deep in all.
  auto nested = [&](int depth) {
    return Pack("{\"Extra\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "," +
                    good.substr(1),
                atlas);
  };
  const std::string glyphA = "\"X\":0,\"Y\":0,\"Width\":15";
  const std::string huge = "{\"Name\":\"" + std::string((16 << 20) + 1, 'a') + "\"}";
  std::string manyValues = "{\"Extra\":[0";
  for (int i = 0; i < (1 << 19); ++i) manyValues += ",0";
  manyValues += "]," + good.substr(1);
  const std::string loaded = "A 0 0 15 20, height 25, size 20, name 'Test'";

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string want;
  } cases[] = {
      {"not an archive", {'7', 'z', 1, 2, 3}, "none"},
      {"no entries", {}, "none"},
      {"only a description", OneEntryPack(good), "none"},
      {"description is an array", Pack("[1, 2]", atlas), "none"},
      {"description is not JSON", Pack("{\"Height\": ", atlas), "none"},
      {"atlas is not an image", Pack(good, {'n', 'o', 't', ' ', 'p', 'n', 'g'}), "none"},
      {"description beyond 16 MiB", Pack(huge, atlas), "none"},
      {"nesting 8 deep is read", nested(8), loaded},
      {"nesting 9 deep is refused", nested(9), "none"},
      {"more than 2^19 values are refused", Pack(manyValues, atlas), "none"},
      // Members of the wrong type read as missing.
      {"name is a number", replaced("\"Name\":\"Test\"", "\"Name\":12"),
       "A 0 0 15 20, height 25, size 20, name ''"},
      {"size is a string", replaced("\"Size\":20", "\"Size\":\"20\""),
       "A 0 0 15 20, height 25, size 0, name 'Test'"},
      {"flag true, shadow null, height an object",
       replaced("\"Flag\":0", "\"Flag\":true,\"Shadow\":null,\"Height\":{\"x\":[1]}"),
       "A 0 0 15 20, height 0, size 20, name 'Test'"},
      {"number beyond any integer", replaced("\"Height\":25", "\"Height\":1e300"),
       "A 0 0 15 20, height 0, size 20, name 'Test'"},
      {"glyph member of the wrong type", replaced(glyphA, "\"X\":\"3\",\"Y\":0,\"Width\":15"),
       loaded},
      {"Chardata is not an object",
       Pack(good.substr(0, good.find("\"Chardata\"")) + "\"Chardata\":[1]}", atlas),
       "A 0 0 0 0, height 25, size 20, name 'Test'"},
      {"missing members load as 0",
       Pack("{\"String\":\"A\",\"MaxValue\":90,\"Chardata\":{\"A\":{\"X\":1,\"Width\":7}}}", atlas),
       "A 1 0 7 0, height 0, size 0, name ''"},
      {"negative shadow offset wraps like its byte field",
       replaced("\"ShadowX\":0", "\"ShadowX\":-2"), loaded},
      // Fractions round to the nearest integer, halves to even.
      {"height 14.7", replaced("\"Height\":25", "\"Height\":14.7"),
       "A 0 0 15 20, height 15, size 20, name 'Test'"},
      {"height 14.5", replaced("\"Height\":25", "\"Height\":14.5"),
       "A 0 0 15 20, height 14, size 20, name 'Test'"},
      {"height 15.5", replaced("\"Height\":25", "\"Height\":15.5"),
       "A 0 0 15 20, height 16, size 20, name 'Test'"},
      {"glyph width 14.5", replaced(glyphA, "\"X\":0,\"Y\":0,\"Width\":14.5"),
       "A 0 0 14 20, height 25, size 20, name 'Test'"},
      // Glyph corners may lie off the atlas by up to 16384; sizes stay
      // within 0..16384.
      {"glyph corner at -3, -16384", replaced(glyphA, "\"X\":-3,\"Y\":-16384,\"Width\":15"),
       "A -3 -16384 15 20, height 25, size 20, name 'Test'"},
      {"glyph corner beyond -16384", replaced(glyphA, "\"X\":-16385,\"Y\":0,\"Width\":15"),
       "A 0 0 0 0, height 25, size 20, name 'Test'"},
      {"negative glyph width", replaced(glyphA, "\"X\":0,\"Y\":0,\"Width\":-15"),
       "A 0 0 0 0, height 25, size 20, name 'Test'"},
      {"huge glyph width", replaced(glyphA, "\"X\":0,\"Y\":0,\"Width\":1000000000000"),
       "A 0 0 0 0, height 25, size 20, name 'Test'"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapFont* font = CatchBitmapFont(c.bytes.data(), c.bytes.size(), layer);
    EXPECT_EQ(Summary(font), c.want);
    if (font) {
      EXPECT_EQ(TextWidth(font, u"AAB", 1),
                2 * GlyphOf(font, u'A').Width + font->glyphs['B'].Width);
      FreeBitmapFont(font);
    }
    // Nothing is left behind.
    EXPECT_TRUE(layer->sheets.empty());
    EXPECT_TRUE(fake.render.textures.empty());
    EXPECT_EQ(fake.budget.Held(), 0u);
  }
}

}  // namespace
}  // namespace plodix
