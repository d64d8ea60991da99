// Writing font packs: the JSON description and the 7-Zip archive that holds it
// with the glyph atlas. Used by tests and by the media generator.
// Uses: font/bitmap_font.h, font/font_pack_format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "font/bitmap_font.h"

namespace plodix {

// The description as JSON text: every member of font plus Chardata, one
// member per glyph keyed by its character (UTF-8).
std::string FontDescriptionJson(const Font& font,
                                const std::vector<std::pair<std::string, Char>>& chardata);

// A 7-Zip archive whose first entry is the description and whose second is
// the atlas PNG. False when the archive could not be written.
bool WriteFontPack(std::string_view description, const void* atlasPng, std::size_t atlasSize,
                   std::vector<std::uint8_t>* out);
bool WriteFontPackFile(const std::string& fileName, std::string_view description,
                       const void* atlasPng, std::size_t atlasSize);

}  // namespace plodix
