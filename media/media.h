// Every image, font, sprite, prepared text and sound of the game: the handles
// only. The app layer loads them once at start-up (LoadMedia in app/media.h);
// every layer above this one reads them. A handle stays null (or 0 for
// sounds) when its file could not be loaded.
// Uses: platform (texture and sound ids, the sound calls for the music);
// the scene, font and tween types are only named here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/services.h"  // PlaySound and the other sound calls

namespace plodix {

struct SpriteLayer;
struct SpriteSheet;
struct SpriteQuad;
struct BitmapFont;
struct TextObject;
struct Tween;

// Every handle, in one record owned by this layer (TheMedia); the game's
// names for them follow as references.
struct MediaData {
  SpriteLayer* mainLayer = nullptr;
  BitmapFont* loadingFont = nullptr;
  BitmapFont* mainFont = nullptr;
  BitmapFont* shadowFont = nullptr;
  TextureId sheetTexture = 0;
  TextureId backgroundTexture = 0;
  TextureId gridTexture = 0;
  SpriteSheet* backgroundSheet = nullptr;
  SpriteSheet* gridSheet = nullptr;
  SpriteSheet* cellSheet = nullptr;
  SpriteSheet* effectSheet = nullptr;
  SpriteQuad* cellSprites[7] = {};
  SpriteQuad* effectSprites[4] = {};
  SpriteQuad* clearBarSprite = nullptr;
  SpriteQuad* garbageCellSprite = nullptr;
  SpriteQuad* backgroundSprite = nullptr;
  SpriteQuad* boardFrameSprite = nullptr;
  TextObject* winnerText = nullptr;
  TextObject* loserText = nullptr;
  TextObject* linesValueText = nullptr;
  TextObject* levelValueText = nullptr;
  Tween* menuHighlightTween = nullptr;
  SoundId soundAtk1 = 0;
  SoundId soundAtk2 = 0;
  SoundId soundBreak = 0;
  SoundId soundDamage = 0;
  SoundId soundDeath = 0;
  SoundId soundDmg1 = 0;
  SoundId soundDmg2 = 0;
  SoundId soundFall = 0;
  SoundId soundMove = 0;
  SoundId soundReady = 0;
  SoundId soundStick = 0;
  SoundId soundKvadex = 0;
  bool musicPlaying = false;  // between StartMusic and StopMusic
};

extern MediaData TheMedia;

inline SpriteLayer*& MainLayer = TheMedia.mainLayer;
inline BitmapFont*& LoadingFont = TheMedia.loadingFont;
inline BitmapFont*& MainFont = TheMedia.mainFont;
inline BitmapFont*& ShadowFont = TheMedia.shadowFont;
inline TextureId& SheetTexture = TheMedia.sheetTexture;
inline TextureId& BackgroundTexture = TheMedia.backgroundTexture;
inline TextureId& GridTexture = TheMedia.gridTexture;
inline SpriteSheet*& BackgroundSheet = TheMedia.backgroundSheet;
inline SpriteSheet*& GridSheet = TheMedia.gridSheet;
inline SpriteSheet*& CellSheet = TheMedia.cellSheet;
inline SpriteSheet*& EffectSheet = TheMedia.effectSheet;
inline SpriteQuad* (&CellSprites)[7] = TheMedia.cellSprites;
inline SpriteQuad* (&EffectSprites)[4] = TheMedia.effectSprites;
inline SpriteQuad*& ClearBarSprite = TheMedia.clearBarSprite;
inline SpriteQuad*& GarbageCellSprite = TheMedia.garbageCellSprite;
inline SpriteQuad*& BackgroundSprite = TheMedia.backgroundSprite;
inline SpriteQuad*& BoardFrameSprite = TheMedia.boardFrameSprite;
inline TextObject*& WinnerText = TheMedia.winnerText;
inline TextObject*& LoserText = TheMedia.loserText;
inline TextObject*& LinesValueText = TheMedia.linesValueText;
inline TextObject*& LevelValueText = TheMedia.levelValueText;
inline Tween*& MenuHighlightTween = TheMedia.menuHighlightTween;
inline SoundId& SoundAtk1 = TheMedia.soundAtk1;
inline SoundId& SoundAtk2 = TheMedia.soundAtk2;
inline SoundId& SoundBreak = TheMedia.soundBreak;
inline SoundId& SoundDamage = TheMedia.soundDamage;
inline SoundId& SoundDeath = TheMedia.soundDeath;
inline SoundId& SoundDmg1 = TheMedia.soundDmg1;
inline SoundId& SoundDmg2 = TheMedia.soundDmg2;
inline SoundId& SoundFall = TheMedia.soundFall;
inline SoundId& SoundMove = TheMedia.soundMove;
inline SoundId& SoundReady = TheMedia.soundReady;
inline SoundId& SoundStick = TheMedia.soundStick;
inline SoundId& SoundKvadex = TheMedia.soundKvadex;

// The path to open for a media file named as the game names it
// ("Media/Sheet.png"; a backslash counts as "/"): the name itself when it
// exists from the current directory, else the same name beside the
// executable, else under ../share/plodix beside it (an installed game). When
// found nowhere the name comes back with "/" separators only.
std::string MediaPath(std::string_view name);

// Forgets every handle (TheMedia emptied) without freeing anything: the
// scene, texts and tweens they point into are reset by their own layers, the
// fonts' records belong to whoever made them.
void ResetMedia();

// Sets every sound's volume: the music's own 50 % and each effect's own
// (70 % the damage sound, 50 % the move sound, 100 % the others) scaled by the
// player's music and effects volumes, 0..100 % each (0 is silence). The
// mixer applies a new volume to a sound already playing, the music's loop
// included.
void ApplyVolumes(int musicPercent, int effectsPercent);

// The music (SoundKvadex) in a loop, and its end.
void StartMusic();
void StopMusic();
// The music was started and not stopped since (the state dump shows it).
bool MusicPlaying();

}  // namespace plodix
