// The game's one random source: a small, fast generator with a fixed
// algorithm, so a seed gives the same game on every machine and library.
// Uses: platform/platform.h, platform/xoshiro.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/xoshiro.h"

namespace plodix {

class SeededRandom : public Random {
 public:
  explicit SeededRandom(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  int Range(int lo, int hi) override;
  void Shuffle(std::vector<int>* list) override;
  std::uint64_t Next();  // 64 uniform bits (xoshiro256**)
  bool SaveState(std::array<std::uint64_t, 4>* state) const override;
  bool RestoreState(const std::array<std::uint64_t, 4>& state) override;

 private:
  XoshiroState s_;
};

// A seed from the operating system.
std::uint64_t OsSeed();

}  // namespace plodix
