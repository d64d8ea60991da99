// Encodes RGBA8 pixels as a PNG in memory, for tests that need image files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/png_write.h"

namespace plodix::testing {

inline std::vector<std::uint8_t> EncodePng(int w, int h, const std::vector<std::uint8_t>& rgba) {
  return plodix::EncodePng(rgba.data(), w, h);
}

// A w x h image whose texel (x, y) is (x, y, x + y, 255).
inline std::vector<std::uint8_t> GradientPng(int w, int h) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint8_t>(x + y), 255});
    }
  }
  return EncodePng(w, h, rgba);
}

}  // namespace plodix::testing
