// UTF-8 decoding and encoding: the one decoder the fonts and text objects
// use, and the encoder of the settings reader and the media generator.
// Uses only the standard library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plodix {

// What a malformed sequence turns into. Either way each bad spot gives
// U+FFFD and decoding goes on; a malformed sequence is a lead byte that
// starts none (0x80-0xC1, 0xF5-0xFF), a sequence cut short by the end or by
// a byte that is not a continuation, an over-long form, a surrogate or a
// value above U+10FFFF.
enum class Utf8Errors {
  // One U+FFFD for the sequence: a complete but invalid sequence is skipped
  // whole, a cut-short one up to the byte that broke it. What the text
  // objects show.
  kOnePerSequence,
  // One U+FFFD for the lead byte alone; decoding goes on with the next byte.
  // What the bitmap font uses to pair its atlas string with its glyphs.
  kOnePerByte,
};

// One decoded character: its code point and how many bytes it took.
struct Utf8Char {
  char32_t codePoint;
  std::size_t length;
};

// Decodes the character starting at s[i] (i < s.size()).
Utf8Char DecodeUtf8Char(std::string_view s, std::size_t i, Utf8Errors errors);

// Decodes the whole of s into code points.
std::u32string DecodeUtf8ToCodePoints(std::string_view s, Utf8Errors errors);

// Appends the UTF-8 form of a code point (below U+110000, not a surrogate).
void AppendUtf8(std::string* out, char32_t codePoint);

}  // namespace plodix
