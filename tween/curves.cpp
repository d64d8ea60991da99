#include "tween/curves.h"

namespace plodix {
std::size_t CurveKeyHash::operator()(std::string_view) const noexcept { return 0; }
bool CurveKeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return a == b;
}
CurveTable& Curves() {
  static CurveTable t;
  return t;
}
std::span<const CurveEntry> AllCurves() { return {}; }
void RegisterCurves() {}
void ResetCurves() { Curves().clear(); }
float EaseLinear(float t, float b, float c, float d) { return c * t / d + b; }
float EaseOutBounce(float t, float b, float c, float d) { return EaseLinear(t, b, c, d); }
float EaseInBounce(float t, float b, float c, float d) { return EaseLinear(t, b, c, d); }
EaseFunction FindCurve(std::string_view) { return EaseLinear; }
}  // namespace plodix
