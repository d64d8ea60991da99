// Rounding of fractional positions, sizes and values to whole numbers: the
// one rule the whole game uses. Uses only <cmath>.
#pragma once

#include <cmath>
#include <cstdint>

namespace plodix {

// Rounds to the nearest integer, halves to even. NaN and values no 64-bit
// integer holds give 0 rather than an undefined conversion.
inline std::int64_t RoundHalfEven(double value) {
  if (!(std::fabs(value) < 9.0e18)) return 0;  // NaN or out of range
  return static_cast<std::int64_t>(std::nearbyint(value));
}

}  // namespace plodix
