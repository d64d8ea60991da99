#include "app/media.h"

#include <filesystem>
#include <system_error>

namespace plodix {

SpriteLayer* MainLayer = nullptr;
BitmapFont* LoadingFont = nullptr;
BitmapFont* MainFont = nullptr;
BitmapFont* ShadowFont = nullptr;

TextureId SheetTexture = 0;
TextureId BackgroundTexture = 0;
TextureId GridTexture = 0;

SpriteSheet* BackgroundSheet = nullptr;
SpriteSheet* GridSheet = nullptr;
SpriteSheet* CellSheet = nullptr;
SpriteSheet* EffectSheet = nullptr;

SpriteQuad* CellSprites[7] = {};
SpriteQuad* EffectSprites[4] = {};
SpriteQuad* ClearBarSprite = nullptr;
SpriteQuad* GarbageCellSprite = nullptr;
SpriteQuad* BackgroundSprite = nullptr;
SpriteQuad* BoardFrameSprite = nullptr;

TextObject* WinnerText = nullptr;
TextObject* LoserText = nullptr;
TextObject* LinesValueText = nullptr;
TextObject* LevelValueText = nullptr;
Tween* MenuHighlightTween = nullptr;

SoundId SoundAtk1 = 0;
SoundId SoundAtk2 = 0;
SoundId SoundBreak = 0;
SoundId SoundDamage = 0;
SoundId SoundDeath = 0;
SoundId SoundDmg1 = 0;
SoundId SoundDmg2 = 0;
SoundId SoundFall = 0;
SoundId SoundMove = 0;
SoundId SoundReady = 0;
SoundId SoundStick = 0;
SoundId SoundKvadex = 0;

// Filled in when the media set lands.
void LoadMedia() {}

std::string MediaPath(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

void PlaySound(SoundId sound) {
  if (sound && Plat().audio) Plat().audio->Play(sound, false);
}

}  // namespace plodix
