#include "font/text_object.h"

namespace plodix {
namespace {
std::list<TextObject> g_objects;
TextEffectSettings g_settings;
}  // namespace
TextEffectSettings& TextEffects() { return g_settings; }
void ResetTextEffects() { g_settings = TextEffectSettings{}; }
TextObject* CreateTextObject(int x, int y, int width, int height, int alignment) {
  TextObject& o = g_objects.emplace_back();
  o.x = x;
  o.y = y;
  o.width = width;
  o.height = height;
  o.alignment = static_cast<std::uint8_t>(alignment);
  return &o;
}
int FreeTextObject(TextObject*) { return 0; }
void ResetTextObjects() {
  g_objects.clear();
  ResetTextEffects();
}
const std::list<TextObject>& TextObjects() { return g_objects; }
int MoveTextObject(TextObject*, int, int, int) { return 0; }
int AddTextObjectText(TextObject*, BitmapFont*, std::string_view, float, int, std::int64_t) {
  return 0;
}
int AddTextObjectLine(TextObject*, BitmapFont*, std::string_view, float, int, std::int64_t) {
  return 0;
}
int NewTextObjectLine(TextObject*) { return -1; }
void AddTextRun(TextObject*, BitmapFont*, std::u16string_view, unsigned, float, int, std::int64_t) {
}
void AlignTextLine(TextObject*) {}
int SetWaveEffect(float, float) { return 0; }
int SetShakeEffect(float, float) { return 0; }
int DrawTextObject(TextObject*) { return 0; }
std::int64_t BlinkStep(TextRun& run) { return run.color; }
std::int64_t AdvanceShake(TextRun&) { return 0; }
std::int64_t WaveOffset(TextRun&, std::int64_t) { return 0; }
std::int64_t RainbowColor(TextRun&, std::int64_t) { return 0; }
std::u16string DecodeUtf8(std::string_view s) { return std::u16string(s.begin(), s.end()); }
}  // namespace plodix
