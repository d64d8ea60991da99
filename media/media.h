// Every image, font, sprite, prepared text and sound of the game: the handles
// only. The app layer loads them once at start-up (LoadMedia in app/media.h);
// every layer above this one reads them. A handle stays null (or 0 for
// sounds) when its file could not be loaded.
// Uses: platform (texture and sound ids, the audio service for PlaySound);
// the scene, font and tween types are only named here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace plodix {

struct SpriteLayer;
struct SpriteSheet;
struct SpriteQuad;
struct BitmapFont;
struct TextObject;
struct Tween;

extern SpriteLayer* MainLayer;
extern BitmapFont* LoadingFont;
extern BitmapFont* MainFont;
extern BitmapFont* ShadowFont;

extern TextureId SheetTexture;
extern TextureId BackgroundTexture;
extern TextureId GridTexture;

extern SpriteSheet* BackgroundSheet;
extern SpriteSheet* GridSheet;
extern SpriteSheet* CellSheet;
extern SpriteSheet* EffectSheet;

extern SpriteQuad* CellSprites[7];
extern SpriteQuad* EffectSprites[4];
extern SpriteQuad* ClearBarSprite;
extern SpriteQuad* GarbageCellSprite;
extern SpriteQuad* BackgroundSprite;
extern SpriteQuad* BoardFrameSprite;

extern TextObject* WinnerText;
extern TextObject* LoserText;
extern TextObject* LinesValueText;
extern TextObject* LevelValueText;
extern Tween* MenuHighlightTween;

extern SoundId SoundAtk1;
extern SoundId SoundAtk2;
extern SoundId SoundBreak;
extern SoundId SoundDamage;
extern SoundId SoundDeath;
extern SoundId SoundDmg1;
extern SoundId SoundDmg2;
extern SoundId SoundFall;
extern SoundId SoundMove;
extern SoundId SoundReady;
extern SoundId SoundStick;
extern SoundId SoundKvadex;

// The path to open for a media file named as the game names it
// ("Media/Sheet.png"; a backslash counts as "/"): the name itself when it
// exists from the current directory, else the same name beside the
// executable, else under ../share/plodix beside it (an installed game). When
// found nowhere the name comes back with "/" separators only.
std::string MediaPath(std::string_view name);

// Forgets every global above (null and 0 again) without freeing anything:
// tests reset the scene, fonts, texts and tweens themselves.
void ResetMedia();

// Plays a sound once (nothing for sound 0).
void PlaySound(SoundId sound);

}  // namespace plodix
