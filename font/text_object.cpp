/*
 * Keeps a process-wide list of text boxes and the shared effect settings, lays markup out into
 * runs of text, and animates and draws those runs. AddTextObjectText splits decoded UTF-16 text on
 * spaces, treats "${name}" words as effect switches and "{\}" as effects off, and word-wraps into
 * AddTextRun. AddTextRun places each run at the pen, reserves room for shake and wave, cuts it at
 * the box bottom and realigns the line. NewTextObjectLine moves the pen down. DrawTextObject steps
 * each run's blink, shake, wave and rainbow state once per call. Runs copy the settings when
 * added, so later changes reach only later runs.
 */
#include "font/text_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "font/bitmap_font.h"
#include "platform/rounding.h"
#include "platform/utf8.h"
#include "scene/scene.h"

namespace plodix {
namespace {

// All process-wide text object state.
struct TextContext {
  // A std::list, so the TextObject pointers handed out stay valid while other objects are added or
  // erased.
  std::list<TextObject> objects;
  TextEffectSettings settings;
};

TextContext& Ctx() {
  static TextContext ctx;
  return ctx;
}

// All rounding in this file goes through here, so halves round the same way everywhere.
std::int64_t Round(double v) { return RoundHalfEven(v); }

// Pixel amplitudes are stored as 16-bit counts.
std::uint16_t RoundAmplitude(float v) {
  // Example: 3.6 gives 4, -2 gives 0, 70000 gives 65535.
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(Round(v), 0, 65535));
}

// A null font measures 0 high and 0 wide, so its runs add no height or advance.
std::int64_t FontHeight(const BitmapFont* font) { return font ? font->description.Height : 0; }

int Width(const BitmapFont* font, std::u16string_view text, float scale) {
  return font ? TextWidth(font, text, scale) : 0;
}

constexpr std::u16string_view kEffectsOff = u"{\\}";

// Any word starting with "${" is a switch; an unknown name adds no effect but still flushes the
// pending text.
bool IsEffectOn(std::u16string_view word) {
  return word.size() >= 2 && word[0] == u'$' && word[1] == u'{';
}

// The effect named by "${name}" (any last character), or 0 for an unknown name.
unsigned EffectNamed(std::u16string_view word) {
  // The name lies between "${" and the last character: "${Wave}" gives "Wave", which matches
  // "wave" because only A to Z are folded to lower case.
  if (word.size() < 3) return 0;
  std::u16string_view name = word.substr(2, word.size() - 3);
  auto is = [&](std::u16string_view want) {
    if (name.size() != want.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      char16_t ch = name[i];
      if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
      if (ch != want[i]) return false;
    }
    return true;
  };
  if (is(u"shake")) return kEffectShake;
  if (is(u"wave")) return kEffectWave;
  if (is(u"blink")) return kEffectBlink;
  if (is(u"colorblink")) return kEffectColorBlink;
  if (is(u"rainbow")) return kEffectRainbow;
  return 0;
}

}  // namespace

TextEffectSettings& TextEffects() { return Ctx().settings; }

void ResetTextEffects() { Ctx().settings = TextEffectSettings{}; }

TextObject* CreateTextObject(int x, int y, int width, int height, int alignment) {
  TextObject& obj = Ctx().objects.emplace_back();
  obj.x = static_cast<float>(x);
  obj.y = static_cast<float>(y);
  obj.penX = 0;
  obj.penY = 0;
  obj.line = 1;
  obj.width = width;
  obj.height = height;
  obj.alignment = static_cast<std::uint8_t>(alignment);
  return &obj;
}

// Finds the object by address; a pointer not in the list is ignored. Always returns 0.
int FreeTextObject(TextObject* textObject) {
  if (!textObject) return 0;
  std::list<TextObject>& objects = Ctx().objects;
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if (&*it == textObject) {
      objects.erase(it);
      break;
    }
  }
  return 0;
}

// Every TextObject pointer handed out before this dangles afterwards.
void ResetTextObjects() {
  Ctx().objects.clear();
  ResetTextEffects();
}

const std::list<TextObject>& TextObjects() { return Ctx().objects; }

// Mode 0 sets the position, mode 1 moves by (x, y), and any other mode does nothing.
int MoveTextObject(TextObject* textObject, int x, int y, int mode) {
  if (!textObject) return 0;
  if (mode == 0) {
    textObject->x = static_cast<float>(x);
    textObject->y = static_cast<float>(y);
  } else if (mode == 1) {
    textObject->x += static_cast<float>(x);
    textObject->y += static_cast<float>(y);
  }
  return 0;
}

int SetWaveEffect(float speed, float amplitude) {
  Ctx().settings.waveSpeed = speed;
  Ctx().settings.waveAmplitude = amplitude;
  return 0;
}

int SetShakeEffect(float step, float amplitude) {
  Ctx().settings.shakeStep = step;
  Ctx().settings.shakeAmplitude = amplitude;
  return 0;
}

void AddTextRun(TextObject* obj, BitmapFont* font, std::u16string_view text, unsigned effects,
                float scale, int alpha, std::int64_t color) {
  // Nothing is added for empty text or when the pen is already at or below the box's bottom.
  if (!obj || text.empty() || obj->penY >= obj->height) return;
  const TextEffectSettings& set = Ctx().settings;
  TextRun& run = obj->runs.emplace_back();
  run.font = font;
  run.text.assign(text);

  if (effects & kEffectShake) {
    run.shakeOn = 1;
    run.shakeStep = set.shakeStep;
    run.shakeAmplitude = RoundAmplitude(set.shakeAmplitude);
    // Shake swings down to minus the amplitude, so the pen first moves right by the amplitude to
    // leave room on the left.
    obj->penX = Round(static_cast<double>(obj->penX) + set.shakeAmplitude);
  }
  if (effects & kEffectWave) {
    run.waveOn = 1;
    run.waveSpeed = set.waveSpeed;
    run.waveAmplitude = RoundAmplitude(set.waveAmplitude);
    // Room above the line for the wave's upward swing, unless an earlier wave
    // on this line already made as much.
    bool enough = false;
    std::int64_t largest = 0;
    for (auto it = obj->runs.begin(); &*it != &run; ++it) {
      if (it->line != obj->line || !it->waveOn) continue;
      if (it->waveAmplitude >= run.waveAmplitude) enough = true;
      largest = std::max<std::int64_t>(largest, it->waveAmplitude);
    }
    if (!enough) {
      // Example: an earlier wave of 3 on this line and a new one of 5 give room 2; earlier runs on
      // the line and the pen move down 2, so 5 lie above in all.
      std::int64_t room = Round(static_cast<double>(set.waveAmplitude) - largest);
      for (auto it = obj->runs.begin(); &*it != &run; ++it) {
        if (it->line == obj->line) it->y += room;
      }
      obj->penY += room;
    }
  }
  if (effects & kEffectBlink) {
    run.blinkMode = 1;
    run.blinkPeriod = set.blinkPeriod;
  }
  // When both blink kinds are asked for, the colour blink wins.
  if (effects & kEffectColorBlink) {
    run.blinkMode = 2;
    run.blinkPeriod = set.blinkPeriod;
    run.blinkColor = set.colorBlinkColor;
  }
  if (effects & kEffectRainbow) {
    run.rainbowOn = 1;
    run.rainbowSpeed = set.rainbowSpeed;
    run.rainbowSpread = set.rainbowSpread;
  }

  run.color = color;
  run.alpha = static_cast<std::uint8_t>(alpha);
  run.scale = scale;
  run.x = obj->penX;
  run.y = obj->penY;

  // A line reaching below the box is cut at the box's bottom edge.
  std::int64_t h = FontHeight(font);
  // Example: box height 100, pen at 80, font height 16, scale 1.5: 24 + 80 exceeds 100, so
  // round(20 / 1.5) = 13 atlas rows are kept.
  if (static_cast<double>(obj->height) >=
      static_cast<double>(static_cast<float>(h) * scale) + static_cast<double>(obj->penY)) {
    run.glyphHeight = h;
  } else {
    // Wave room can push the pen past the bottom edge after the run was
    // accepted: nothing of such a line shows, rather than a negative cut
    // that would draw the atlas upside down above the line.
    run.glyphHeight =
        std::max<std::int64_t>(0, Round(static_cast<double>(obj->height - obj->penY) / scale));
  }
  run.line = obj->line;
  // The advance includes the run's trailing space.
  obj->penX += Width(font, run.text, scale);
  if (obj->alignment != 0) AlignTextLine(obj);
}

void AlignTextLine(TextObject* obj) {
  if (!obj) return;
  // Example: box width 200 and line width 120 start at 40 when centred and at 80 when
  // right-aligned. A line wider than the box starts at a negative x.
  std::int64_t start = obj->alignment == 1 ? (obj->width - obj->penX) / 2 : obj->width - obj->penX;
  for (TextRun& run : obj->runs) {
    if (run.line != obj->line) continue;
    run.x = start;
    start += Width(run.font, run.text, run.scale);
  }
}

int NewTextObjectLine(TextObject* obj) {
  // Returns -1 without runs, leaving the pen where it is.
  if (!obj || obj->runs.empty()) return -1;
  const TextRun& last = obj->runs.back();
  obj->penY = Round(static_cast<double>(static_cast<float>(FontHeight(last.font)) * last.scale) +
                    static_cast<double>(obj->penY));
  obj->penX = 0;
  obj->line = static_cast<std::uint16_t>(obj->line + 1);
  std::int64_t wave = 0;
  // Adds the largest wave amplitude of every run so far, on any line.
  for (const TextRun& run : obj->runs) wave = std::max<std::int64_t>(wave, run.waveAmplitude);
  obj->penY += wave;
  return 0;
}

int AddTextObjectText(TextObject* obj, BitmapFont* font, std::string_view markup, float scale,
                      int alpha, std::int64_t color) {
  if (!obj) return 0;
  // Decoded to UTF-16 so widths and glyph lookup go by code unit.
  const std::u16string text = DecodeUtf8(markup);
  std::u16string pending;
  std::u16string measured;
  unsigned effects = 0;

  // Flushes the text gathered so far before the effects change, so each run carries one effect
  // set.
  auto addPendingWithSpace = [&] {
    if (pending.empty()) return;
    pending.push_back(u' ');
    AddTextRun(obj, font, pending, effects, scale, alpha, color);
    pending.clear();
  };

  std::size_t pos = 0;
  while (true) {
    // Split on single spaces; two spaces in a row yield an empty word, which keeps the extra space
    // in the pending text.
    std::size_t space = text.find(u' ', pos);
    std::u16string_view word(text.data() + pos,
                             (space == std::u16string::npos ? text.size() : space) - pos);
    if (word == kEffectsOff) {
      addPendingWithSpace();
      if (effects & kEffectShake) {
        // The same room on the right that the run's start reserved on the left.
        obj->penX = Round(static_cast<double>(obj->penX) + Ctx().settings.shakeAmplitude);
      }
      effects = 0;
    } else if (IsEffectOn(word)) {
      addPendingWithSpace();
      effects |= EffectNamed(word);
    } else {
      std::u16string_view trimmed = word;
      while (!trimmed.empty() && trimmed.back() == u' ') trimmed.remove_suffix(1);
      measured.assign(pending).append(trimmed);
      std::int64_t w = Width(font, measured, scale);
      // Fits while the pending text plus this word, measured from the pen, stays under the box
      // width.
      if (w + obj->penX < obj->width) {
        if (!pending.empty()) pending.push_back(u' ');
        pending.append(word);
      } else {
        // Otherwise the pending text becomes a run, the pen drops a line and the word starts the
        // next run. AddTextRun ignores empty pending text, but the line still breaks if the object
        // has runs.
        AddTextRun(obj, font, pending, effects, scale, alpha, color);
        NewTextObjectLine(obj);
        pending.assign(word);
      }
    }
    if (space == std::u16string::npos) break;
    pos = space + 1;
  }
  // The last run gets no trailing space.
  AddTextRun(obj, font, pending, effects, scale, alpha, color);
  return 0;
}

int AddTextObjectLine(TextObject* obj, BitmapFont* font, std::string_view markup, float scale,
                      int alpha, std::int64_t color) {
  AddTextObjectText(obj, font, markup, scale, alpha, color);
  NewTextObjectLine(obj);
  return 0;
}

// The counter grows each draw; reaching the period toggles visibility and restarts it. Hidden runs
// return the blink colour in mode 2, otherwise BlinkHidden, which DrawTextObject skips.
std::int64_t BlinkStep(TextRun& run) {
  run.blinkCounter += 1;
  if (run.blinkCounter == run.blinkPeriod) {
    run.blinkVisible = static_cast<std::uint8_t>(1 - run.blinkVisible);
    run.blinkCounter = 0;
  }
  if (run.blinkVisible == 1) return run.color;
  return run.blinkMode == 2 ? run.blinkColor : BlinkHidden;
}

// Example: step 1, amplitude 3: offsets 1, 2, 3, then back 2, 1, 0, -1, -2, -3, then forward
// again.
std::int64_t AdvanceShake(TextRun& run) {
  run.shakeOffset += run.shakeStep;
  if (run.shakeOffset >= run.shakeAmplitude) {
    run.shakeStep = -run.shakeStep;
  } else if (run.shakeOffset <= -static_cast<float>(run.shakeAmplitude)) {
    run.shakeStep = std::fabs(run.shakeStep);
  }
  return Round(run.shakeOffset);
}

// The phase moves once per draw, at the second glyph, so a one-glyph run keeps its phase.
// Wavelength equals the amplitude in glyphs: amplitude 4, phase 0, glyph 1 gives 4 * sin(pi / 2) =
// 4.
std::int64_t WaveOffset(TextRun& run, std::int64_t i) {
  if (i == 1) {
    run.wavePhase += run.waveSpeed;
    if (run.wavePhase >= run.waveAmplitude) run.wavePhase = 0;
  }
  // An amplitude of 0 is also a wavelength of 0 glyphs: no wave at all.
  if (run.waveAmplitude == 0) return 0;
  const double a = run.waveAmplitude;
  return Round(a * std::sin(2 * std::numbers::pi * (static_cast<double>(i) + run.wavePhase) / a));
}

std::int64_t RainbowColor(TextRun& run, std::int64_t i) {
  if (i == 1) {
    run.rainbowPhase += run.rainbowSpeed;
    // Wraps once the phase passes about 2 pi.
    if (run.rainbowPhase > 6.2831855f) run.rainbowPhase = 0;
  }
  const float a =
      static_cast<float>(std::cos(static_cast<double>(i) * run.rainbowSpread + run.rainbowPhase));
  // Maps the cosine onto a hue of 0 to 360 degrees: 1 gives 360 and -1 gives 0.
  const float hue = static_cast<float>((static_cast<double>(a) + 1) * 180.0);
  const double h = hue / 60.0;
  int sector = static_cast<int>(h);
  // Hue 360 gives sector 6, clamped to 5; x is then 0, so the colour is pure red, the same as hue
  // 0.
  if (sector > 5) sector = 5;
  if (sector < 0) sector = 0;
  const double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
  double r = 0, g = 0, b = 0;
  // Full-saturation, full-value hue to RGB, one case per 60-degree sector.
  switch (sector) {
    case 0:
      r = 1, g = x, b = 0;
      break;
    case 1:
      r = x, g = 1, b = 0;
      break;
    case 2:
      r = 0, g = 1, b = x;
      break;
    case 3:
      r = 0, g = x, b = 1;
      break;
    case 4:
      r = x, g = 0, b = 1;
      break;
    default:
      r = 1, g = 0, b = x;
      break;
  }
  return RGB(Round(255 * r), Round(255 * g), Round(255 * b));
}

int DrawTextObject(TextObject* obj) {
  if (!obj) return 0;
  for (TextRun& run : obj->runs) {
    std::int64_t c = run.color;
    if (run.blinkMode != 0) {
      // A hidden run is skipped entirely, but its blink counter has still moved.
      c = BlinkStep(run);
      if (c == BlinkHidden) continue;
    }
    std::int64_t dx = 0, dy = 0;
    if (run.shakeOn) {
      dx = AdvanceShake(run);
      // The vertical shake is half the horizontal one, truncated toward zero.
      dy = dx / 2;
    }
    BitmapFont* font = run.font;
    SpriteQuad* quad = font ? font->glyphQuad : nullptr;
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      const auto index = static_cast<std::int64_t>(i);
      // Wave and rainbow state advance even when the font has no quad.
      if (run.waveOn) dy = WaveOffset(run, index);
      if (run.rainbowOn) c = RainbowColor(run, index);
      if (!quad) continue;
      const Char& g = GlyphOf(font, run.text[i]);
      // The glyph is cut to the run's glyphHeight rows, so a run cut at the box bottom loses its
      // lower rows.
      ClipSprite(quad, static_cast<float>(g.X), static_cast<float>(g.Y),
                 static_cast<float>(g.Width), static_cast<float>(run.glyphHeight));
      // Sizes and advances in float, as plain text drawing and TextWidth do.
      const float w = static_cast<float>(g.Width) * run.scale;
      ZoomSprite(quad, static_cast<int>(Round(w)),
                 static_cast<int>(Round(static_cast<float>(run.glyphHeight) * run.scale)));
      DisplaySprite(quad, static_cast<int>(Round(static_cast<double>(obj->x) + run.x + dx)),
                    static_cast<int>(Round(static_cast<double>(obj->y) + run.y + dy)), run.alpha,
                    c);
      // dx carries the rounded pen advance, starting from the shake offset.
      dx = Round(w + static_cast<float>(dx));
    }
  }
  return 0;
}

std::u16string DecodeUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = DecodeUtf8Char(s, i, Utf8Errors::kOnePerSequence);
    char32_t cp = c.codePoint;
    // Code points from 0x10000 up become surrogate pairs: U+1F600 gives 0xF600, then 0xD83D and
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += c.length;
  }
  return out;
}

}  // namespace plodix
