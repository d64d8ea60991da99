// BMP pictures, decoded by SDL's own loader. Only platform/ sees SDL; the
// scene calls these beside its PNG decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plodix {

// True when the bytes start with a BMP file header; *w and *h get the size
// its picture header declares (a top-down picture's negative height counted
// as positive). Nothing is decoded, so a picture can be bounded before
// anything is allocated for it.
bool BmpSize(const std::uint8_t* data, std::size_t size, int* w, int* h);

// Decodes a BMP file lying complete in memory into tightly packed RGBA8
// (bytes R, G, B, A per texel, rows top to bottom); pictures without alpha
// come out opaque. False when SDL cannot read it.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, int* w, int* h,
               std::vector<std::uint8_t>* rgba);

}  // namespace plodix
