// Font packs: a glyph atlas rasterised from a face and a JSON description,
// written as a 7-Zip archive (description first, atlas second).
#pragma once

#include <string>
#include <vector>

#include "mediagen/canvas.h"
#include "mediagen/glyphs.h"

namespace mediagen {

struct PackStyle {
  Rgba fillTop = Hex(0xFFFFFF), fillBottom = Hex(0xFFFFFF);
  float border = 0;  // dark border around every glyph, pixels
  Rgba borderColor = Hex(0x101020);
  int shadowX = 0, shadowY = 0;  // baked drop shadow offset; 0, 0 for none
  Rgba shadowColor = Hex(0x000000, 0.6f);
};

// The characters a pack holds: printable ASCII (every text of the game).
std::u32string PackCharacters(const Face& face);

// Width the game measures for text drawn at scale 1 with a pack made from
// face at its current size and this style (sum of the glyph rectangles).
int PackTextWidth(const Face& face, const PackStyle& style, const std::u32string& text);

// Builds the pack for face at its current pixel size. Returns false when the
// file could not be written.
bool WriteFontPack(const std::string& path, const Face& face, int pixelSize,
                   const std::string& name, const PackStyle& style);

// Writes a 7-Zip archive with the given entries in order, stored as they
// are, or compressed with one of libarchive's 7-Zip methods ("deflate",
// "lzma1", ...).
struct ArchiveEntry {
  std::string name;
  std::vector<unsigned char> data;
};
bool Write7z(const std::string& path, const std::vector<ArchiveEntry>& entries,
             const char* compression = "store");

}  // namespace mediagen
