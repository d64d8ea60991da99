/*
 * Loads all media into the handles at start-up, in the order the handles need: the layer and
 * loading font, a presented loading frame, then textures, sheets over them, sprites cut from the
 * sheets, fonts, prepared texts, a tween and sounds, and finally the saved volumes.
 */
#include "app/media.h"

#include "font/bitmap_font.h"
#include "font/text_object.h"
#include "input/settings.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "tween/tween.h"

namespace plodix {

namespace {

// A 50 x 50 cell of the sheet texture, shown at the well's cell size.
SpriteQuad* CellSprite(SpriteSheet* sheet, int x, int y) {
  SpriteQuad* quad = CreateSprite(50, 50, sheet);
  // x and y are pixel offsets into the texture, so a cell in column c and row r sits at (50c,
  // 50r).
  ClipSprite(quad, static_cast<float>(x), static_cast<float>(y), 50, 50);
  ZoomSprite(quad, 26, 26);
  return quad;
}

SoundId LoadSound(const char* name) { return LoadSoundFile(MediaPath(name)); }

}  // namespace

void LoadMedia() {
  MainLayer = CreateSpriteLayer(0, 0, 100, 100, 0);
  LoadingFont = LoadBitmapFont(MediaPath("Media/Arial.afg"), MainLayer);

  // The loading screen: one word, shown until the title screen renders.
  DrawText(LoadingFont, 430, 307, u"Loading...", 1, 255, -1, 0, 0);
  // Rendered and presented before the textures, fonts and sounds below load, so the word is on
  // screen while they do.
  RenderScene();
  Plat().render->Present();

  SheetTexture = LoadTextureImage(MediaPath("Media/Sheet.png"));
  BackgroundTexture = LoadTextureImage(MediaPath("Media/Background.png"));
  GridTexture = LoadTextureImage(MediaPath("Media/Gride.png"));

  BackgroundSheet = CreateSpriteSheet(MainLayer, BackgroundTexture, 3, 2, 1);
  GridSheet = CreateSpriteSheet(MainLayer, GridTexture, 3, 2, 1);
  // CellSheet and EffectSheet both wrap SheetTexture, so effect sprites are clipped from the same
  // image as the cells.
  CellSheet = CreateSpriteSheet(MainLayer, SheetTexture, 3, 2, 1);
  EffectSheet = CreateSpriteSheet(MainLayer, SheetTexture, 3, 2, 1);

  // Seven piece cells come from the top row, at x = 0, 50, ..., 300.
  for (int i = 0; i < 7; ++i) CellSprites[i] = CellSprite(CellSheet, 50 * i, 0);
  // Four effect cells come from the second row, starting at column 3: x = 150, 200, 250, 300.
  for (int j = 0; j < 4; ++j) EffectSprites[j] = CellSprite(EffectSheet, 50 * (j + 3), 50);
  // The clear bar and garbage cells share that second row, at x = 100 and x = 50.
  ClearBarSprite = CellSprite(CellSheet, 100, 50);
  GarbageCellSprite = CellSprite(CellSheet, 50, 50);
  BackgroundSprite = CreateSprite(1280, 720, BackgroundSheet);
  BoardFrameSprite = CreateSprite(555, 641, GridSheet);
  ClipSprite(BoardFrameSprite, 24, 0, 555, 641);

  MainFont = LoadBitmapFont(MediaPath("Media/Henny Penny.afg"), MainLayer);
  ShadowFont = LoadBitmapFont(MediaPath("Media/Henny Penny Shadow.afg"), MainLayer);

  WinnerText = CreateTextObject(0, 0, 290, 200, 1);
  LoserText = CreateTextObject(0, 0, 290, 200, 1);
  // Every wave text built from here on (these two, the credits) waves
  // faster and higher than the start-up setting.
  SetWaveEffect(0.2f, 10);
  AddTextObjectText(WinnerText, MainFont, "${wave} WINNER", 0.5f, 255, RGB(255, 28, 50));
  AddTextObjectText(LoserText, MainFont, "LOSER", 0.5f, 255, RGB(30, 90, 255));

  LinesValueText = CreateTextObject(300, 340, 160, 60, 2);
  LevelValueText = CreateTextObject(300, 440, 160, 60, 2);

  MenuHighlightTween = StartTween("easeOutCubic", 0, 50, 200, nullptr);

  SoundAtk1 = LoadSound("Media/Snd/Atk1.wav");
  SoundAtk2 = LoadSound("Media/Snd/Atk2.wav");
  SoundBreak = LoadSound("Media/Snd/Break.wav");
  SoundDamage = LoadSound("Media/Snd/Damage.wav");
  SoundDeath = LoadSound("Media/Snd/Death.wav");
  SoundDmg1 = LoadSound("Media/Snd/Dmg1.wav");
  SoundDmg2 = LoadSound("Media/Snd/Dmg2.wav");
  SoundFall = LoadSound("Media/Snd/Fall.wav");
  SoundMove = LoadSound("Media/Snd/Move.wav");
  SoundReady = LoadSound("Media/Snd/Ready.wav");
  SoundStick = LoadSound("Media/Snd/Stick.wav");
  SoundKvadex = LoadSound("Media/Snd/Kvadex.wav");
  ApplyVolumes(Prefs.musicVolume, Prefs.effectsVolume);
}

}  // namespace plodix
