// Settings text in UTF-16, for the tests of the settings file's encodings.
#pragma once

#include <string>
#include <string_view>

namespace plodix {

// Text in UTF-16 with its byte-order mark.
inline std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

}  // namespace plodix
