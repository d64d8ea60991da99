// A clean front end on fake devices: one layer, a small hand-made font used
// as both the plain and the main font, the menu highlight tween, and every
// screen back at its start-up state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/dump.h"
#include "app/state.h"
#include "effects/effects.h"
#include "effects/menu_list.h"
#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "game/player.h"
#include "input/actions.h"
#include "input/settings.h"
#include "support/fake_platform.h"
#include "media/media.h"
#include "scene/scene.h"
#include "screens/credits.h"
#include "screens/main_menu.h"
#include "screens/options.h"
#include "screens/title.h"
#include "tween/curves.h"
#include "tween/tween.h"

namespace plodix::testing {

// Glyph X in the atlas is the character code, so a queued glyph's u
// coordinate tells which character it shows.
constexpr int kAtlasWidth = 1024;
constexpr int kFontHeight = 80;

// Advances that put "PLODIX 2" drawn from x 429 on 429, 488, 552, 610, 638,
// 707 and 798; every other character is 20 wide.
inline const std::map<char16_t, int> kTitleAdvances = {
    {u'P', 59}, {u'L', 64}, {u'O', 58}, {u'D', 28}, {u'I', 69}, {u'X', 50}, {u' ', 41}};

inline BitmapFont* MakeTestFont(SpriteLayer* layer) {
  auto* font = new BitmapFont;
  std::vector<std::uint8_t> pixels(kAtlasWidth * kFontHeight * 4, 255);
  font->atlasTexture = Plat().render->CreateTexture(kAtlasWidth, kFontHeight, pixels.data());
  font->atlasSheet = CreateSpriteSheet(layer, font->atlasTexture, 3, 2, 1);
  font->glyphQuad = CreateSprite(1, 1, font->atlasSheet);
  font->description.Height = kFontHeight;
  font->description.MaxValue = 255;
  font->glyphs.resize(256);
  for (int ch = 32; ch < 256; ++ch) {
    auto it = kTitleAdvances.find(static_cast<char16_t>(ch));
    font->glyphs[ch] = Char{ch, 0, it == kTitleAdvances.end() ? 20 : it->second, kFontHeight};
  }
  return font;
}

// Character shown by a queued glyph copy.
inline char16_t GlyphChar(const SpriteQuad& q) {
  return static_cast<char16_t>(q.u[0] * kAtlasWidth + 0.5f);
}

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    // Settings go to a folder of this test, never the user's.
    folder = std::filesystem::path(::testing::TempDir()) /
             ("plodix_screens_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SettingsFolder = folder.string() + "/";
    SetWaveEffect(0.2f, 10);
    MainLayer = CreateSpriteLayer(0, 0, 100, 100, 0);
    LoadingFont = MakeTestFont(MainLayer);
    MainFont = MakeTestFont(MainLayer);
    ShadowFont = MainFont;
    MenuHighlightTween = StartTween("easeOutCubic", 0, 50, 200, nullptr);
    SetExitHandler([this] { ++exits; });
  }

  void TearDown() override {
    // The fonts are this fixture's own; everything else is the process state.
    FreeBitmapFont(LoadingFont);
    FreeBitmapFont(MainFont);
    ResetAllState();
    std::filesystem::remove_all(folder);
  }

  // Glyphs queued on a font's sheet since the last render.
  static const std::vector<SpriteQuad>& Queued(BitmapFont* font) {
    return font->atlasSheet->displayQueue;
  }

  // Holds exactly the given keys for the next frame.
  void Hold(std::initializer_list<int> keys) {
    plat.keyboard.ReleaseAll();
    for (int k : keys) plat.keyboard.Press(k);
  }

  FakePlatform plat;
  std::filesystem::path folder;
  int exits = 0;
};

}  // namespace plodix::testing
