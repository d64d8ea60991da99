#include "font/bitmap_font.h"

namespace plodix {

BitmapFont* LoadBitmapFont(const std::string&, SpriteLayer*) { return nullptr; }
BitmapFont* CatchBitmapFont(const void*, std::size_t, SpriteLayer*) { return nullptr; }
int FreeBitmapFont(BitmapFont* font) {
  delete font;
  return 0;
}
const Char& GlyphOf(const BitmapFont* font, char16_t ch) {
  static const Char kEmpty;
  if (!font || ch >= font->glyphs.size()) return kEmpty;
  return font->glyphs[ch];
}
int DrawText(BitmapFont*, int, int, std::u16string_view, float, int, std::int64_t, int, float) {
  return 0;
}
int TextWidth(const BitmapFont*, std::u16string_view, float) { return 0; }
int TextHeight(const BitmapFont*, std::u16string_view, float) { return 0; }

}  // namespace plodix
