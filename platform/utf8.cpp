/*
 * Decodes one character at a time from its lead byte and continuation bytes, replacing malformed
 * input with U+FFFD and advancing as the chosen error mode says. DecodeUtf8ToCodePoints loops over
 * that, and AppendUtf8 picks the byte count from the code point's range.
 */
#include "platform/utf8.h"

namespace plodix {

Utf8Char DecodeUtf8Char(std::string_view s, std::size_t i, Utf8Errors errors) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need = 0;
  char32_t cp = 0;
  // min is the smallest code point that needs this many bytes; anything below it is an over-long
  // form. Example: E0 80 80 decodes to 0, which is below 0x800.
  char32_t min = 0;
  // Lead bytes 0xC0 and 0xC1 fall to the else branch because they could only start over-long
  // two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  std::size_t k = 1;
  // Stops at the end of the string or at a byte that is not a continuation; k is then the number
  // of bytes taken, lead byte included.
  for (; k <= need && i + k < s.size(); ++k) {
    const auto bk = static_cast<unsigned char>(s[i + k]);
    if ((bk & 0xC0) != 0x80) break;
    cp = (cp << 6) | (bk & 0x3F);
  }
  const bool bad = k <= need || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
  if (!bad) return {cp, need + 1};
  // Moving on by one byte makes each following continuation byte give its own U+FFFD. In sequence
  // mode, E2 82 41 stops with k = 2 and length 2, so the 'A' decodes next.
  if (errors == Utf8Errors::kOnePerByte) return {0xFFFD, 1};
  // Cut short: resume at the byte that broke it; else skip the sequence.
  return {0xFFFD, k <= need ? k : need + 1};
}

std::u32string DecodeUtf8ToCodePoints(std::string_view s, Utf8Errors errors) {
  std::u32string out;
  // Every character takes at least one byte, so s.size() bounds the number of code points.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = DecodeUtf8Char(s, i, errors);
    out.push_back(c.codePoint);
    i += c.length;
  }
  return out;
}

void AppendUtf8(std::string* out, char32_t cp) {
  // Example: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | cp >> 6);
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | cp >> 12);
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | cp >> 18);
    *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace plodix
