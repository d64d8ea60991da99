// Markup text objects: a box on the screen into which markup text is laid out
// once, as runs of words sharing a font, scale, colour and animation effects
// (wave, shake, blink, colorblink, rainbow), word-wrapped at the box width and
// aligned left, centred or right. DrawTextObject draws one and animates its
// effects by one frame.
//
// Markup: words are separated by single spaces. "${name}" switches an effect
// on (shake, wave, blink, colorblink, rainbow; the closing character may be
// any character), "{\}" switches all effects off.
// Uses: font/bitmap_font.h (fonts and drawing text), scene, platform.
#pragma once

#include <cstdint>
#include <limits>
#include <list>
#include <string>
#include <string_view>

namespace plodix {

struct BitmapFont;

struct TextRun {
  std::uint16_t line = 0;  // the line the run is on
  std::u16string text;     // the run's characters, spaces included
  std::int64_t x = 0;      // start, in pixels from the box's left edge
  std::int64_t y = 0;      // top, in pixels from the box's top edge
  std::int64_t color = 0;  // tint, -1 none
  std::uint8_t alpha = 0;  // 0: the glyph quad's own opaque colours
  float scale = 0;
  std::int64_t glyphHeight = 0;  // atlas pixels of each glyph drawn (cut at the box bottom)
  BitmapFont* font = nullptr;

  std::uint8_t shakeOn = 0;
  float shakeStep = 0;
  std::uint16_t shakeAmplitude = 0;
  float shakeOffset = 0;

  std::uint8_t waveOn = 0;
  float waveSpeed = 0;
  std::uint16_t waveAmplitude = 0;  // wave height in pixels and wavelength in glyphs
  float wavePhase = 0;

  std::uint8_t blinkMode = 0;  // 0 none, 1 blink, 2 colorblink
  std::int64_t blinkPeriod = 0;
  std::int64_t blinkCounter = 0;
  std::int64_t blinkColor = 0;
  std::uint8_t blinkVisible = 0;

  std::uint8_t rainbowOn = 0;
  float rainbowSpeed = 0;
  float rainbowSpread = 0;
  float rainbowPhase = 0;
};

struct TextObject {
  float x = 0;  // screen position of the box's top-left corner
  float y = 0;
  std::int64_t penX = 0;       // where the next run starts, from the box's left edge
  std::int64_t penY = 0;       // top of the current line, from the box's top edge
  std::uint16_t line = 1;      // current line, from 1
  std::int64_t width = 0;      // wrapping and alignment width
  std::int64_t height = 0;     // runs start only above it; glyphs are cut at it
  std::uint8_t alignment = 0;  // 0 left, 1 centred, other values right
  std::list<TextRun> runs;     // in the order added
};

// Effect settings copied into each run when its effect is set up.
struct TextEffectSettings {
  float waveSpeed = 0.15f;
  float waveAmplitude = 5.0f;
  float shakeStep = 2.0f;
  float shakeAmplitude = 2.0f;
  float rainbowSpeed = 0.04f;
  float rainbowSpread = 0.1f;
  std::int64_t blinkPeriod = 30;
  std::int64_t colorBlinkColor = 0;  // black
};

// The process-wide settings.
TextEffectSettings& TextEffects();
// Puts the settings back to their start-up values.
void ResetTextEffects();

// Creates an empty object (pen at 0, 0 on line 1) in the process-wide list.
TextObject* CreateTextObject(int x, int y, int width, int height, int alignment);
// Removes the object and its runs; null does nothing. Returns 0.
int FreeTextObject(TextObject* textObject);
// Frees every text object and resets the effect settings.
void ResetTextObjects();
// The process-wide list (for inspection).
const std::list<TextObject>& TextObjects();

// Mode 0 moves the box to (x, y), mode 1 moves it by (x, y), other modes do
// nothing. Returns 0.
int MoveTextObject(TextObject* textObject, int x, int y, int mode);

// Lays the words of UTF-8 markup out from the pen onwards. Returns 0.
int AddTextObjectText(TextObject* textObject, BitmapFont* font, std::string_view markup,
                      float scale, int alpha, std::int64_t color);
// AddTextObjectText, then NewTextObjectLine. Returns 0.
int AddTextObjectLine(TextObject* textObject, BitmapFont* font, std::string_view markup,
                      float scale, int alpha, std::int64_t color);
// Moves the pen to the start of the next line. Returns 0, or -1 when the object
// has no run yet (nothing changes then).
int NewTextObjectLine(TextObject* textObject);

// Effect flags for AddTextRun.
enum TextEffectFlag : unsigned {
  kEffectShake = 1,
  kEffectWave = 2,
  kEffectBlink = 4,
  kEffectColorBlink = 8,
  kEffectRainbow = 16,
};

// Adds one run of text at the pen with the given effects (TextEffectFlag
// bits); empty text, or a pen at or below the box bottom, adds nothing.
void AddTextRun(TextObject* textObject, BitmapFont* font, std::u16string_view text,
                unsigned effects, float scale, int alpha, std::int64_t color);
// Places the runs of the current line side by side, centred or right-aligned.
void AlignTextLine(TextObject* textObject);

// Sets WaveSpeed and WaveAmplitude for runs made afterwards. Returns 0.
int SetWaveEffect(float speed, float amplitude);
// Sets ShakeStep and ShakeAmplitude for runs made afterwards. Returns 0.
int SetShakeEffect(float step, float amplitude);

// Queues the glyphs of every run and advances their effects by one frame.
// Allocates nothing. Returns 0.
int DrawTextObject(TextObject* textObject);

// What BlinkStep answers for a run hidden in this frame.
inline constexpr std::int64_t BlinkHidden = std::numeric_limits<std::int64_t>::min();

// One frame of blinking: the colour to draw with, or BlinkHidden.
std::int64_t BlinkStep(TextRun& run);
// One frame of shaking: the horizontal offset in pixels.
std::int64_t AdvanceShake(TextRun& run);
// Vertical offset of glyph i of a waving run (advances the phase at i = 1).
std::int64_t WaveOffset(TextRun& run, std::int64_t i);
// Colour of glyph i of a rainbow run (advances the phase at i = 1).
std::int64_t RainbowColor(TextRun& run, std::int64_t i);

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string DecodeUtf8(std::string_view utf8);

}  // namespace plodix
