// FNV-1a, 64 bits: the one hasher of the game's digests and name lookups.
// Uses: nothing else of the game.
#pragma once

#include <cstdint>

namespace plodix {

struct Fnv1a {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void AddByte(std::uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  // A 64-bit word as its eight bytes, low byte first.
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) AddByte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

}  // namespace plodix
