// A clean process state with small in-memory media for tests of the game
// screen and its effects: fake platform, curves, game data, one layer with
// the game's sheets (each on its own texture so draw calls can be told
// apart), the game's sprites, two hand-made fonts with fixed glyph sizes, the
// prepared texts, the menu tween and twelve sounds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
#include "screens/main_menu.h"
#include "tween/curves.h"
#include "tween/tween.h"

namespace plodix {

// Line height of the test fonts at scale 1, and each glyph's width.
inline constexpr int kTestFontHeight = 100;
inline constexpr int kTestGlyphWidth = 40;

class GameFixture : public ::testing::Test {
 protected:
  GameFixture() {
    ResetAllState();
    MakeMedia();
  }
  ~GameFixture() override { ResetAllState(); }

  static std::vector<SoundId*> Sounds() {
    return {&SoundAtk1, &SoundAtk2, &SoundBreak, &SoundDamage, &SoundDeath, &SoundDmg1,
            &SoundDmg2, &SoundFall, &SoundMove,  &SoundReady,  &SoundStick, &SoundKvadex};
  }

  TextureId Texture(int w, int h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 255);
    return plat.render.CreateTexture(w, h, pixels.data());
  }

  SpriteQuad* Sprite(SpriteSheet* sheet, float x, float y) {
    SpriteQuad* q = CreateSprite(50, 50, sheet);
    ClipSprite(q, x, y, 50, 50);
    ZoomSprite(q, 26, 26);
    return q;
  }

  std::unique_ptr<BitmapFont> Font() {
    auto font = std::make_unique<BitmapFont>();
    font->atlasTexture = Texture(64, 64);
    font->atlasSheet = CreateSpriteSheet(MainLayer, font->atlasTexture, 3, 2, 1);
    font->glyphQuad = CreateSprite(1, 1, font->atlasSheet);
    font->description.Height = kTestFontHeight;
    font->description.MaxValue = 127;
    font->glyphs.assign(128, Char{0, 0, kTestGlyphWidth, kTestFontHeight});
    return font;
  }

  void MakeMedia() {
    MainLayer = CreateSpriteLayer(0, 0, 100, 100, 0);
    BackgroundSheet = CreateSpriteSheet(MainLayer, backgroundTex = Texture(64, 64), 3, 2, 1);
    GridSheet = CreateSpriteSheet(MainLayer, gridTex = Texture(64, 64), 3, 2, 1);
    CellSheet = CreateSpriteSheet(MainLayer, cellTex = Texture(64, 64), 3, 2, 1);
    EffectSheet = CreateSpriteSheet(MainLayer, effectTex = Texture(64, 64), 3, 2, 1);
    for (int i = 0; i < 7; ++i) CellSprites[i] = Sprite(CellSheet, 50.0f * i, 0);
    for (int j = 0; j < 4; ++j) EffectSprites[j] = Sprite(EffectSheet, 50.0f * (j + 3), 50);
    ClearBarSprite = Sprite(CellSheet, 100, 50);
    GarbageCellSprite = Sprite(CellSheet, 50, 50);
    BackgroundSprite = CreateSprite(1280, 720, BackgroundSheet);
    BoardFrameSprite = CreateSprite(555, 641, GridSheet);
    ClipSprite(BoardFrameSprite, 24, 0, 555, 641);
    mainFont = Font();
    shadowFont = Font();
    MainFont = mainFont.get();
    ShadowFont = shadowFont.get();
    WinnerText = CreateTextObject(0, 0, 290, 200, 1);
    LoserText = CreateTextObject(0, 0, 290, 200, 1);
    AddTextObjectText(WinnerText, MainFont, "${wave} WINNER", 0.5f, 255, RGB(255, 28, 50));
    AddTextObjectText(LoserText, MainFont, "LOSER", 0.5f, 255, RGB(30, 90, 255));
    LinesValueText = CreateTextObject(300, 340, 160, 60, 2);
    LevelValueText = CreateTextObject(300, 440, 160, 60, 2);
    MenuHighlightTween = StartTween("easeOutCubic", 0, 50, 200, nullptr);
    for (SoundId* s : Sounds()) *s = plat.audio.Load("sound");
  }

  // Sounds played (once or looping) since the last call.
  std::vector<SoundId> TakePlayed() {
    std::vector<SoundId> played;
    for (const auto& e : plat.audio.events) {
      if (e.kind != RecordingAudio::Event::kStop) played.push_back(e.sound);
    }
    plat.audio.events.clear();
    return played;
  }

  // The draw call of a texture in the frame drawn since the last Present.
  const RecordingRenderBackend::DrawCall* Call(TextureId tex) const {
    for (const auto& call : plat.render.frame) {
      if (call.texture == tex) return &call;
    }
    return nullptr;
  }

  void SetTime(std::int64_t ms) { plat.clock.now = ms; }

  FakePlatform plat;
  TextureId backgroundTex = 0, gridTex = 0, cellTex = 0, effectTex = 0;
  std::unique_ptr<BitmapFont> mainFont, shadowFont;
};

// Top-left corner and size of each quad queued on a sheet, in queue order.
struct QuadBox {
  int x, y, w, h;
  int alpha;
  bool operator==(const QuadBox&) const = default;
};
inline void PrintTo(const QuadBox& b, std::ostream* os) {
  *os << "{" << b.x << "," << b.y << " " << b.w << "x" << b.h << " a" << b.alpha << "}";
}

inline QuadBox BoxOf(const SpriteQuad& q) {
  return {static_cast<int>(q.x + q.cornerX[0]), static_cast<int>(q.y + q.cornerY[0]),
          static_cast<int>(q.cornerX[3] - q.cornerX[0]),
          static_cast<int>(q.cornerY[3] - q.cornerY[0]), Alpha(q.colors[0])};
}

inline std::vector<QuadBox> Queued(const SpriteSheet* sheet) {
  std::vector<QuadBox> boxes;
  for (const SpriteQuad& q : sheet->displayQueue) boxes.push_back(BoxOf(q));
  return boxes;
}

inline void ClearQueues() {
  for (SpriteLayer& layer : SpriteLayers()) {
    for (SpriteSheet& sheet : layer.sheets) sheet.displayQueue.clear();
  }
}

}  // namespace plodix
