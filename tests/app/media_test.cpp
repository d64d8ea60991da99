// The generated media set (sizes, layouts, pack entries, sound formats) and
// LoadMedia run against the fake platform.
#include "app/media.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/state.h"
#include "font/bitmap_font.h"
#include "font/font_pack.h"
#include "font/text_object.h"
#include "input/settings.h"
#include "support/fake_platform.h"
#include "support/prerequisite.h"
#include "platform/sdl_platform.h"
#include "scene/scene.h"
#include "support/test_png.h"
#include "tween/curves.h"
#include "tween/tween.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

const fs::path kMedia = fs::path(PLODIX_BINARY_DIR) / "Media";

std::vector<unsigned char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry of a 7-Zip archive, in order: (name, bytes).
std::vector<std::pair<std::string, std::vector<unsigned char>>> ReadArchive(const fs::path& path) {
  std::vector<std::pair<std::string, std::vector<unsigned char>>> entries;
  archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  if (archive_read_open_filename(a, path.c_str(), 16384) == ARCHIVE_OK) {
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      std::vector<unsigned char> data(static_cast<std::size_t>(archive_entry_size(e)));
      if (archive_read_data(a, data.data(), data.size()) != static_cast<la_ssize_t>(data.size()))
        break;
      entries.emplace_back(archive_entry_pathname(e), std::move(data));
    }
  }
  archive_read_free(a);
  return entries;
}

// A fresh process state with the fake platform installed.
class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllState(); }
  void TearDown() override {
    // The fonts LoadMedia made live as long as the game; a test lets go of
    // their records (the scene that draws them is reset below).
    for (BitmapFont* font : {LoadingFont, MainFont, ShadowFont}) delete font;
    ResetAllState();
  }
  // Decoded picture through the game's own loader: (width, height, RGBA).
  const RecordingRenderBackend::Texture* Picture(const std::string& name) {
    TextureId id = LoadTextureImage((kMedia / name).string());
    auto it = fake.render.textures.find(id);
    return it == fake.render.textures.end() ? nullptr : &it->second;
  }
  SpriteLayer* Layer() {
    if (!layer_) layer_ = CreateSpriteLayer(0, 0, 100, 100, 0);
    return layer_;
  }
  static int AlphaAt(const RecordingRenderBackend::Texture& t, int x, int y) {
    return t.rgba[(static_cast<std::size_t>(y) * t.w + x) * 4 + 3];
  }
  static std::uint32_t RgbAt(const RecordingRenderBackend::Texture& t, int x, int y) {
    const std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * t.w + x) * 4];
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }

  FakePlatform fake;
  SpriteLayer* layer_ = nullptr;
};

TEST_F(MediaTest, PicturesHaveTheSizesAndLayoutsTheGameCuts) {
  struct Case {
    const char* file;
    int w, h;
  };
  for (const Case& c : {Case{"Sheet.png", 400, 100}, Case{"Background.png", 1280, 720},
                        Case{"Gride.png", 579, 641}, Case{"Options.png", 1280, 200}}) {
    SCOPED_TRACE(c.file);
    const auto* t = Picture(c.file);
    ASSERT_NE(t, nullptr);
    EXPECT_GE(t->w, c.w);
    EXPECT_GE(t->h, c.h);
    if (std::string(c.file) != "Gride.png") {
      EXPECT_EQ(t->w, c.w);
      EXPECT_EQ(t->h, c.h);
    }
  }

  // Sheet: seven opaque, distinct piece colours in row 0; garbage cell, bar
  // and the four effect sprites in row 1 each hold something.
  const auto* sheet = Picture("Sheet.png");
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(AlphaAt(*sheet, 50 * i + 25, 30), 255) << "piece " << i;
    colours.push_back(RgbAt(*sheet, 50 * i + 25, 30));
  }
  for (int i = 0; i < 7; ++i)
    for (int j = i + 1; j < 7; ++j) EXPECT_NE(colours[i], colours[j]) << i << " " << j;
  EXPECT_EQ(AlphaAt(*sheet, 75, 75), 255);  // garbage cell
  for (int x : {100, 150, 200, 250, 300}) {
    int best = 0;
    for (int y = 50; y < 100; ++y)
      for (int dx = 0; dx < 50; ++dx) best = std::max(best, AlphaAt(*sheet, x + dx, y));
    EXPECT_GT(best, 128) << "cell at x " << x;
  }
  // The trail fades towards its top.
  EXPECT_LT(AlphaAt(*sheet, 325, 53), AlphaAt(*sheet, 325, 96));

  // Background: opaque everywhere it is sampled.
  const auto* bg = Picture("Background.png");
  for (int y = 0; y < 720; y += 97)
    for (int x = 0; x < 1280; x += 131) EXPECT_EQ(AlphaAt(*bg, x, y), 255);

  // Frame: the part left of the clip is unused; the well (260 x 520 at frame
  // offset 148, 25, texture x + 24) is a dark panel; the panels of hold box,
  // next piece, preview and score sit under their contents.
  const auto* grid = Picture("Gride.png");
  EXPECT_EQ(AlphaAt(*grid, 10, 300), 0);
  struct Spot {
    const char* what;
    int fx, fy;
  };
  for (const Spot& s : {Spot{"well", 148 + 130, 25 + 260}, Spot{"hold", 70, 150},
                        Spot{"next", 493, 110}, Spot{"preview", 493, 380}, Spot{"score", 278, 600},
                        Spot{"line", 70, 250}, Spot{"level", 70, 350}}) {
    EXPECT_GT(AlphaAt(*grid, s.fx + 24, s.fy), 160) << s.what;
  }

  // Options: each picture of the top row and both switch pictures are drawn.
  const auto* options = Picture("Options.png");
  struct At {
    int x, y;
  };
  for (const At& p :
       {At{160, 50}, At{480, 50}, At{800, 50}, At{1120, 50}, At{50, 150}, At{150, 150}})
    EXPECT_GT(AlphaAt(*options, p.x, p.y), 128) << p.x << ", " << p.y;
}

TEST_F(MediaTest, FontPacksHoldDescriptionThenAtlas) {
  const char* members[] = {"Name",      "Size",        "Shadow",          "ShadowX",  "ShadowY",
                           "Color",     "ShadowColor", "BackGroundColor", "FntAlpha", "ShadowAlpha",
                           "String",    "Height",      "Width",           "Flag",     "MargeUp",
                           "MargeDown", "MargeLeft",   "MargeRight",      "MaxValue", "Chardata"};
  for (const char* pack : {"Arial.afg", "Henny Penny.afg", "Henny Penny Shadow.afg"}) {
    SCOPED_TRACE(pack);
    auto entries = ReadArchive(kMedia / pack);
    ASSERT_EQ(entries.size(), 2u);
    auto desc = nlohmann::json::parse(entries[0].second.begin(), entries[0].second.end());
    ASSERT_TRUE(desc.is_object());
    for (const char* m : members) EXPECT_TRUE(desc.contains(m)) << m;
    ASSERT_GE(entries[1].second.size(), 8u);
    EXPECT_EQ(std::memcmp(entries[1].second.data(), "\x89PNG", 4), 0);

    // Every character of String has its rectangle, a line high, inside the
    // atlas; printable ASCII is all there.
    BitmapFont* font = LoadBitmapFont((kMedia / pack).string(), Layer());
    ASSERT_NE(font, nullptr);
    int aw = 0, ah = 0;
    ASSERT_TRUE(fake.render.TextureSize(font->atlasTexture, &aw, &ah));
    std::u16string all = DecodeUtf8(desc["String"].get<std::string>());
    for (char16_t c = 32; c < 127; ++c) EXPECT_NE(all.find(c), std::u16string::npos) << int(c);
    EXPECT_EQ(all.size(), desc["Chardata"].size());
    for (char16_t c : all) {
      const Char& g = GlyphOf(font, c);
      EXPECT_EQ(g.Height, font->description.Height) << int(c);
      EXPECT_GT(g.Width, 0) << int(c);
      EXPECT_LE(g.X + g.Width, aw) << int(c);
      EXPECT_LE(g.Y + g.Height, ah) << int(c);
    }
    FreeBitmapFont(font);
  }
}

TEST_F(MediaTest, FontsPutTheFixedTextsWhereTheScreensExpectThem) {
  BitmapFont* plain = LoadBitmapFont((kMedia / "Arial.afg").string(), Layer());
  BitmapFont* main = LoadBitmapFont((kMedia / "Henny Penny.afg").string(), Layer());
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(main, nullptr);
  // Texts drawn from fixed x positions come out centred on x 640 (within a
  // few pixels), and menus stay legible at a quarter size.
  struct Case {
    BitmapFont* font;
    std::u16string text;
    int x;
  };
  for (const Case& c : {Case{plain, u"Loading...", 430}, Case{plain, u"PLODIX 2", 429},
                        Case{main, u"OPTIONS", 422}, Case{main, u"Game pause", 381}}) {
    int centre = c.x + TextWidth(c.font, c.text, 1.0f) / 2;
    EXPECT_NEAR(centre, 640, 12) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_GE(TextHeight(main, u"Exit", 0.25f), 24);
  FreeBitmapFont(plain);
  FreeBitmapFont(main);
}

TEST_F(MediaTest, SoundsAreShortPcmWavesAndTheMusicLoops) {
  for (const char* name : {"Atk1", "Atk2", "Break", "Damage", "Death", "Dmg1", "Dmg2", "Fall",
                           "Move", "Ready", "Stick", "Kvadex"}) {
    SCOPED_TRACE(name);
    auto d = ReadAll(kMedia / "Snd" / (std::string(name) + ".wav"));
    ASSERT_GE(d.size(), 46u);
    auto u16 = [&](std::size_t p) { return d[p] | (d[p + 1] << 8); };
    auto u32 = [&](std::size_t p) {
      return static_cast<std::uint32_t>(u16(p)) | (static_cast<std::uint32_t>(u16(p + 2)) << 16);
    };
    EXPECT_EQ(std::memcmp(d.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(d.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::memcmp(d.data() + 36, "data", 4), 0);
    std::uint32_t bytes = u32(40);
    EXPECT_EQ(bytes + 44, d.size());
    double seconds = bytes / 2.0 / 44100.0;
    if (std::string(name) == "Kvadex") {
      EXPECT_GE(seconds, 30.0);
      // Seamless loop: the last sample leads into the first without a jump.
      auto sample = [&](std::size_t i) { return static_cast<std::int16_t>(u16(44 + 2 * i)); };
      std::size_t n = bytes / 2;
      EXPECT_LT(std::abs(sample(n - 1) - sample(0)), 2000);
    } else {
      EXPECT_GT(seconds, 0.02);
      EXPECT_LT(seconds, 3.0);
    }
  }
}

TEST(MediaGeneratorTest, SameBytesOnEveryRun) {
  const fs::path gen = fs::path(PLODIX_BINARY_DIR) / "tools" / "plodix_mediagen";
  ASSERT_TRUE(fs::exists(gen));
  const fs::path root = fs::temp_directory_path() / ("plodix_gen_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  for (const char* run : {"a", "b"}) {
    std::string cmd = "'" + gen.string() + "' --media '" + (root / run / "Media").string() +
                      "' --icon '" + (root / run / "icon.png").string() + "' --sans " + dejavu +
                      " --display " + dejavu + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root / "a")) {
    if (!e.is_regular_file()) continue;
    ++files;
    fs::path other = root / "b" / fs::relative(e.path(), root / "a");
    EXPECT_EQ(ReadAll(e.path()), ReadAll(other)) << e.path();
  }
  EXPECT_EQ(files, 4 + 3 + 12 + 1);
  fs::remove_all(root);
}

TEST(MediaPathTest, FindsMediaFromTheCurrentFolderThenBesideTheGame) {
  const fs::path previous = fs::current_path();
  const fs::path scratch = fs::temp_directory_path() / ("plodix_cwd_" + std::to_string(::getpid()));
  fs::create_directories(scratch / "Media");
  fs::current_path(scratch);
  std::ofstream(scratch / "Media" / "Here.png") << "x";
  // Found from the current folder: the name as given, separators mended.
  EXPECT_EQ(MediaPath("Media\\Here.png"), "Media/Here.png");
  // Found nowhere: the name comes back unchanged but for separators.
  EXPECT_EQ(MediaPath("Media\\Nowhere.png"), "Media/Nowhere.png");
  // Found beside the executable (a game started from a desktop launcher).
  const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string probe = "plodix_probe_" + std::to_string(::getpid()) + ".png";
  const bool madeFolder = !fs::exists(exeFolder / "Media");
  fs::create_directories(exeFolder / "Media");
  std::ofstream(exeFolder / "Media" / probe) << "x";
  EXPECT_EQ(fs::path(MediaPath("Media/" + probe)),
            (exeFolder / "Media" / probe).lexically_normal());
  fs::remove(exeFolder / "Media" / probe);
  if (madeFolder) fs::remove(exeFolder / "Media");
  fs::current_path(previous);
  fs::remove_all(scratch);
}

// Runs LoadMedia with the current directory set to dir.
void LoadMediaIn(const fs::path& dir) {
  fs::path previous = fs::current_path();
  fs::current_path(dir);
  LoadMedia();
  fs::current_path(previous);
}

TEST_F(MediaTest, LoadMediaShowsOnlyLoadingThenBuildsEverything) {
  LoadMediaIn(PLODIX_BINARY_DIR);

  // The one presented frame: "Loading..." in the loading font at (430, 307).
  ASSERT_EQ(fake.render.presents, 1);
  ASSERT_NE(LoadingFont, nullptr);
  ASSERT_EQ(fake.render.lastFrame.size(), 1u);
  const auto& call = fake.render.lastFrame[0];
  EXPECT_EQ(call.texture, LoadingFont->atlasTexture);
  EXPECT_EQ(call.indices.size(), 10u * 6u);
  float minX = 1e9f, minY = 1e9f;
  for (const Vertex& v : call.vertices) {
    minX = std::min(minX, v.x);
    minY = std::min(minY, v.y);
  }
  EXPECT_NEAR(minX, 430, 1);
  EXPECT_NEAR(minY, 307, 1);
  ASSERT_FALSE(fake.render.viewports.empty());
  EXPECT_EQ(fake.render.viewports.back().second, 0u);  // on black

  // Sheets in creation order: loading font, background, frame, cells,
  // effects, main font, shadow font.
  ASSERT_EQ(SpriteLayers().size(), 1u);
  std::vector<SpriteSheet*> sheets;
  for (SpriteSheet& s : SpriteLayers().front().sheets) sheets.push_back(&s);
  ASSERT_NE(MainFont, nullptr);
  ASSERT_NE(ShadowFont, nullptr);
  std::vector<SpriteSheet*> expected = {
      LoadingFont->atlasSheet, BackgroundSheet,       GridSheet, CellSheet, EffectSheet,
      MainFont->atlasSheet,    ShadowFont->atlasSheet};
  EXPECT_EQ(sheets, expected);
  EXPECT_EQ(CellSheet->texture, SheetTexture);
  EXPECT_EQ(EffectSheet->texture, SheetTexture);
  EXPECT_NE(SheetTexture, 0u);
  EXPECT_NE(BackgroundTexture, 0u);
  EXPECT_NE(GridTexture, 0u);
  for (SpriteQuad* q : CellSprites) ASSERT_NE(q, nullptr);
  for (SpriteQuad* q : EffectSprites) ASSERT_NE(q, nullptr);
  EXPECT_EQ(CellSprites[0]->sheet, CellSheet);
  EXPECT_EQ(EffectSprites[0]->sheet, EffectSheet);
  EXPECT_EQ(CellSprites[3]->zoomWidth, 26);
  EXPECT_EQ(BoardFrameSprite->sheet, GridSheet);
  EXPECT_NE(WinnerText, nullptr);
  EXPECT_NE(LoserText, nullptr);
  EXPECT_NE(LinesValueText, nullptr);
  EXPECT_NE(LevelValueText, nullptr);
  EXPECT_NE(MenuHighlightTween, nullptr);
  EXPECT_FLOAT_EQ(TextEffects().waveSpeed, 0.2f);
  EXPECT_FLOAT_EQ(TextEffects().waveAmplitude, 10.0f);

  // Sounds in table order, with their volumes.
  struct Snd {
    SoundId* id;
    const char* file;
    int volume;
  };
  const Snd sounds[] = {
      {&SoundAtk1, "Atk1", 100},    {&SoundAtk2, "Atk2", 100},   {&SoundBreak, "Break", 100},
      {&SoundDamage, "Damage", 70}, {&SoundDeath, "Death", 100}, {&SoundDmg1, "Dmg1", 100},
      {&SoundDmg2, "Dmg2", 100},    {&SoundFall, "Fall", 100},   {&SoundMove, "Move", 50},
      {&SoundReady, "Ready", 100},  {&SoundStick, "Stick", 100}, {&SoundKvadex, "Kvadex", 50}};
  ASSERT_EQ(fake.audio.paths.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(sounds[i].file);
    EXPECT_EQ(*sounds[i].id, i + 1);
    EXPECT_EQ(fake.audio.paths[i], std::string("Media/Snd/") + sounds[i].file + ".wav");
    // A sound never given a volume plays at the 100 it was loaded with.
    auto v = fake.audio.volumes.find(*sounds[i].id);
    EXPECT_EQ(v == fake.audio.volumes.end() ? 100 : v->second, sounds[i].volume);
  }
}

// The player's volumes scale each sound's own volume from the start; 0 is
// silence.
TEST_F(MediaTest, StoredVolumesScaleEverySoundAtLoad) {
  Prefs.musicVolume = 40;
  Prefs.effectsVolume = 0;
  LoadMediaIn(PLODIX_BINARY_DIR);
  EXPECT_EQ(fake.audio.volumes.at(SoundKvadex), 20);
  for (SoundId sound : {SoundAtk1, SoundAtk2, SoundBreak, SoundDamage, SoundDeath, SoundDmg1,
                        SoundDmg2, SoundFall, SoundMove, SoundReady, SoundStick}) {
    EXPECT_EQ(fake.audio.volumes.at(sound), 0) << fake.audio.PathOf(sound);
  }
  ApplyVolumes(100, 33);
  EXPECT_EQ(fake.audio.volumes.at(SoundKvadex), 50);
  EXPECT_EQ(fake.audio.volumes.at(SoundDamage), 23);  // 70 % of 33, to the nearest
  EXPECT_EQ(fake.audio.volumes.at(SoundMove), 17);    // 16.5 rounds up
  EXPECT_EQ(fake.audio.volumes.at(SoundStick), 33);
}

// A scratch copy of the media folder as the current directory.
class DamagedMediaTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    dir = fs::temp_directory_path() / ("plodix_media_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(kMedia, dir / "Media", fs::copy_options::recursive);
    fake.audio.acceptAll = false;
  }
  void TearDown() override {
    MediaTest::TearDown();
    fs::remove_all(dir);
  }
  // Draws one frame of everything LoadMedia made.
  void DrawEverything() {
    DisplaySprite(BackgroundSprite, 0, 0, 0, -1);
    DisplaySprite(BoardFrameSprite, 352, 75, 0, -1);
    for (SpriteQuad* q : CellSprites) DisplaySprite(q, 500, 100, 0, -1);
    for (SpriteQuad* q : EffectSprites) DisplaySprite(q, 500, 100, 0, -1);
    DisplaySprite(ClearBarSprite, 500, 100, 0, -1);
    DisplaySprite(GarbageCellSprite, 500, 100, 0, -1);
    DrawText(MainFont, 10, 10, u"Game pause", 1, 255, -1, 0, 0);
    DrawText(ShadowFont, 10, 10, u"READY ?", 1, 255, -1, 0, 0);
    DrawTextObject(WinnerText);
    DrawTextObject(LoserText);
    RenderScene();
    PlaySound(SoundMove);
    PlaySound(SoundBreak);
  }
  fs::path dir;
};

TEST_F(DamagedMediaTest, MissingMoveSoundLeavesOnlyMovesSilent) {
  fs::remove(dir / "Media/Snd/Move.wav");
  LoadMediaIn(dir);
  EXPECT_EQ(SoundMove, 0u);
  EXPECT_NE(SoundBreak, 0u);
  EXPECT_NE(SoundKvadex, 0u);
  EXPECT_EQ(fake.audio.volumes.count(0), 0u);
  DrawEverything();
  ASSERT_EQ(fake.audio.events.size(), 1u);
  EXPECT_EQ(fake.audio.events[0].sound, SoundBreak);
}

TEST_F(DamagedMediaTest, BrokenOrMissingFilesNeverStopTheGame) {
  // Each kind of damage applied to every picture and pack.
  const char* files[] = {"Sheet.png", "Background.png",  "Gride.png",
                         "Arial.afg", "Henny Penny.afg", "Henny Penny Shadow.afg"};
  for (int damage = 0; damage < 4; ++damage) {
    SCOPED_TRACE(damage);
    for (const char* f : files) {
      fs::path p = dir / "Media" / f;
      fs::copy_file(kMedia / f, p, fs::copy_options::overwrite_existing);
      if (damage == 0) fs::remove(p);
      if (damage == 1) std::ofstream(p, std::ios::trunc);
      if (damage == 2) fs::resize_file(p, fs::file_size(p) / 2);
      if (damage == 3) std::ofstream(p, std::ios::trunc) << std::string(5000, '\x37');
    }
    ResetAllState();
    LoadMediaIn(dir);
    EXPECT_EQ(SheetTexture, 0u);
    EXPECT_EQ(MainFont, nullptr);
    DrawEverything();
  }
}

// --- Hostile media under a memory limit ----------------------------------------------

using plodix::testsupport::kAddressSanitizer;

// The address space a start-up gets below: the headless game maps about
// 150 MB and keeps about 54 MB resident with its own media.
constexpr rlim_t kAddressSpace = rlim_t{256} << 20;

// A valid w x h RGBA picture of zeros: a few kilobytes declaring megabytes.
std::vector<std::uint8_t> ZeroPng(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> idat(1 << 20);
  z_stream z{};
  deflateInit(&z, 9);
  const std::vector<std::uint8_t> row(std::size_t{w} * 4 + 1, 0);  // filter byte, texels
  z.next_out = idat.data();
  z.avail_out = static_cast<uInt>(idat.size());
  for (std::uint32_t y = 0; y < h; ++y) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    deflate(&z, y + 1 == h ? Z_FINISH : Z_NO_FLUSH);
  }
  idat.resize(z.total_out);
  deflateEnd(&z);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const char* type, std::vector<std::uint8_t> body) {
    auto put = [&](std::uint32_t v) {
      for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(static_cast<std::uint32_t>(body.size()));
    body.insert(body.begin(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put(static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  chunk("IHDR", {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                 static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w),
                 static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
                 static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h), 8, 6, 0, 0, 0});
  chunk("IDAT", idat);
  chunk("IEND", {});
  return png;
}

// The same WAV file with another frame rate in its header.
std::vector<unsigned char> WithRate(std::vector<unsigned char> wav, std::uint32_t rate) {
  const std::uint32_t byteRate = rate * (wav[32] | wav[33] << 8);
  for (int i = 0; i < 4; ++i) {
    wav[24 + i] = static_cast<unsigned char>(rate >> (8 * i));
    wav[28 + i] = static_cast<unsigned char>(byteRate >> (8 * i));
  }
  return wav;
}

void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The media LoadMedia left out, by file name.
std::string MissingMedia() {
  const std::pair<const char*, bool> loaded[] = {
      {"Arial.afg", LoadingFont != nullptr},      {"Sheet.png", SheetTexture != 0},
      {"Background.png", BackgroundTexture != 0}, {"Gride.png", GridTexture != 0},
      {"Henny Penny.afg", MainFont != nullptr},   {"Henny Penny Shadow.afg", ShadowFont != nullptr},
      {"Snd/Atk1.wav", SoundAtk1 != 0},           {"Snd/Atk2.wav", SoundAtk2 != 0},
      {"Snd/Break.wav", SoundBreak != 0},         {"Snd/Damage.wav", SoundDamage != 0},
      {"Snd/Death.wav", SoundDeath != 0},         {"Snd/Dmg1.wav", SoundDmg1 != 0},
      {"Snd/Dmg2.wav", SoundDmg2 != 0},           {"Snd/Fall.wav", SoundFall != 0},
      {"Snd/Move.wav", SoundMove != 0},           {"Snd/Ready.wav", SoundReady != 0},
      {"Snd/Stick.wav", SoundStick != 0},         {"Snd/Kvadex.wav", SoundKvadex != 0},
  };
  std::string missing;
  for (const auto& [name, ok] : loaded) {
    if (!ok) missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  return missing;
}

// Runs LoadMedia from dir on the real headless platform (SDL's software
// renderer and dummy audio) in a child process with a bounded address space
// that is stopped after 20 s. Returns the media left out, or what went wrong.
std::string LoadMediaInChild(const fs::path& dir) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    alarm(20);
    // Sanitizers reserve terabytes of shadow memory: no address-space limit
    // can hold them.
    if (!kAddressSanitizer) {
      const rlimit limit{kAddressSpace, kAddressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    SdlOptions options;
    options.headless = true;
    if (!StartSdlPlatform(options)) _exit(3);
    SetPlatform(SdlPlatform());
    if (!Plat().window->Open("Plodix", 1280, 720, false) || !OpenSdlRenderScreen() ||
        chdir(dir.c_str()) != 0) {
      _exit(3);
    }
    LoadMedia();
    const std::string missing = MissingMedia();
    const bool written =
        write(out[1], missing.data(), missing.size()) == static_cast<ssize_t>(missing.size());
    _exit(written ? 0 : 4);
  }
  close(out[1]);
  std::string missing;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) missing.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "stopped by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "exit " + std::to_string(WEXITSTATUS(status));
  }
  return missing;
}

// Each damaged file takes only itself out: promptly, and within the address
// space the intact game needs.
TEST_F(DamagedMediaTest, HostileFilesAreLeftOutWithBoundedMemory) {
  const std::vector<std::uint8_t> smallAtlas = testing::GradientPng(8, 8);
  const std::vector<std::uint8_t> bomb = ZeroPng(4096, 4096);  // 64 MiB of pixels
  const std::vector<unsigned char> music = ReadAll(kMedia / "Snd/Kvadex.wav");
  Font plain;
  plain.String = "A";
  plain.Height = 20;
  plain.MaxValue = 127;
  const std::string description = FontDescriptionJson(plain, {{"A", {0, 0, 8, 8}}});

  struct Case {
    const char* name;
    const char* file;  // the file damaged, and the one that must be left out
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"intact", "", nullptr},
      {"16 MiB of nested arrays", "Henny Penny.afg",
       [&](const fs::path& p) {
         ASSERT_TRUE(WriteFontPackFile(p, std::string(16 << 20, '['), smallAtlas.data(),
                                       smallAtlas.size()));
       }},
      {"atlas declaring 4096 x 4096", "Henny Penny Shadow.afg",
       [&](const fs::path& p) {
         ASSERT_TRUE(WriteFontPackFile(p, description, bomb.data(), bomb.size()));
       }},
      {"picture declaring 4096 x 4096", "Sheet.png",
       [&](const fs::path& p) { WriteBytes(p, bomb); }},
      {"music claiming 1000 Hz", "Snd/Kvadex.wav",
       [&](const fs::path& p) { WriteBytes(p, WithRate(music, 1000)); }},
      {"music claiming 1 Hz", "Snd/Kvadex.wav",
       [&](const fs::path& p) { WriteBytes(p, WithRate(music, 1)); }},
      {"picture is a FIFO", "Background.png",
       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"font pack is a FIFO", "Arial.afg",
       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"sound is a FIFO", "Snd/Move.wav",
       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"sound links to /dev/zero", "Snd/Break.wav",
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"picture links to /dev/urandom", "Gride.png",
       [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "Media" / c.file;
    if (c.damage) {
      fs::remove(file);
      c.damage(file);
    }
    EXPECT_EQ(LoadMediaInChild(dir), c.file);
    if (c.damage) {
      fs::remove(file);
      fs::copy_file(kMedia / c.file, file);
    }
  }
}

}  // namespace
}  // namespace plodix
