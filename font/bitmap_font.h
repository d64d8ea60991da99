// Bitmap fonts: loading font packs (a 7-Zip archive holding a JSON font
// description and a PNG glyph atlas) and drawing and measuring plain text.
// Uses: scene (the atlas sheet and glyph quads), font/font_pack_format.h,
// platform (textures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace plodix {

struct SpriteLayer;
struct SpriteSheet;
struct SpriteQuad;

// The font description; members missing from the JSON stay 0 or empty.
struct Font {
  std::string Name;
  std::uint16_t Size = 0;
  std::uint8_t Shadow = 0;
  std::uint8_t ShadowX = 0;
  std::uint8_t ShadowY = 0;
  std::int64_t Color = 0;
  std::int64_t ShadowColor = 0;
  std::int64_t BackGroundColor = 0;
  std::uint8_t FntAlpha = 0;
  std::uint8_t ShadowAlpha = 0;
  std::string String;        // the characters the atlas holds (UTF-8)
  std::uint16_t Height = 0;  // line height at scale 1
  std::uint16_t Width = 0;
  std::int64_t Flag = 0;
  std::uint16_t MargeUp = 0;
  std::uint16_t MargeDown = 0;
  std::uint16_t MargeLeft = 0;
  std::uint16_t MargeRight = 0;
  std::uint16_t MaxValue = 0;  // highest character code in the glyph table
};

// One glyph: its rectangle in the atlas. Width is also the pen advance.
struct Char {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
};

struct BitmapFont {
  TextureId atlasTexture = 0;
  SpriteSheet* atlasSheet = nullptr;
  SpriteQuad* glyphQuad = nullptr;  // every glyph is drawn through this quad
  Font description;
  std::vector<Char> glyphs;  // MaxValue + 1 entries, by UTF-16 code unit
};

// Null when the pack cannot be read: not a regular file, not an archive,
// fewer than two entries, a description that is not a JSON object or nests
// too deep or holds too many values, an atlas that is not an image or too
// large a picture, or a file or entry beyond its size bound
// (font/font_pack_format.h). Members of the wrong type read as missing (0 or
// empty); a glyph with a size outside 0..16384 or a corner outside
// -16384..16384 has no glyph.
BitmapFont* LoadBitmapFont(const std::string& fileName, SpriteLayer* layer);
BitmapFont* CatchBitmapFont(const void* data, std::size_t size, SpriteLayer* layer);
// Releases the glyph quad, the atlas sheet and texture and the record; null
// does nothing.
int FreeBitmapFont(BitmapFont* font);

// The glyph of a UTF-16 code unit; an all-zero glyph above MaxValue.
const Char& GlyphOf(const BitmapFont* font, char16_t ch);

// Draws text with its first line's top-left corner at (x, y). alpha and color
// act as in DisplaySprite; angle turns every glyph about its own centre;
// heightScale scales glyph heights (0: same as scale).
int DrawText(BitmapFont* font, int x, int y, std::u16string_view text, float scale, int alpha,
             std::int64_t color, int angle, float heightScale = 0.0f);
// Width in pixels of the widest line.
int TextWidth(const BitmapFont* font, std::u16string_view text, float scale);
// Height in pixels from the number of lines.
int TextHeight(const BitmapFont* font, std::u16string_view text, float scale);

}  // namespace plodix
