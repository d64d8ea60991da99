// PNG encoding of 8-bit RGBA or RGB pixels: the one writer of the game's
// screenshots, the media generator's pictures and font atlases, and the
// images the tests, benchmarks and fuzz targets make. Uses libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plodix {

// Encodes w x h pixels of `channels` bytes each (4: RGBA, 3: RGB), rows
// packed top to bottom. Only the row filters that are cheap to undo are
// used (None, Sub, Up): decoding the pictures is most of the game's start-up
// and Paeth costs several times more there. Empty on failure.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, int w, int h, int channels = 4);

// Encodes as above and writes the file. False on failure, with the reason in
// *error when error is not null.
bool WritePngFile(const std::string& path, const std::uint8_t* pixels, int w, int h,
                  int channels = 4, std::string* error = nullptr);

}  // namespace plodix
