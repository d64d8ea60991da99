// Easing curves: the 31 curves of the EZEase set, found by name.
//
// A curve is a pure function f(t, b, c, d): t is the elapsed time in ms, b the
// start value, c the change (the value at the end is b + c) and d the
// duration in ms. Arithmetic is done in double and rounded to float.
// Uses: nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plodix {

using EaseFunction = float (*)(float t, float b, float c, float d);

// Hash and equality over keys compared without regard to ASCII letter case;
// both accept std::string_view so a lookup needs no std::string.
struct CurveKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept;
};
struct CurveKeyEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Keys are "EZEase::" + name + "()", e.g. "EZEase::easeOutBounce()".
using CurveTable = std::unordered_map<std::string, EaseFunction, CurveKeyHash, CurveKeyEqual>;

// The process-wide table; empty until RegisterCurves runs.
CurveTable& Curves();

// One curve with its name (without the "EZEase::" prefix and "()" suffix).
struct CurveEntry {
  const char* name;
  EaseFunction function;
};

// All 31 curves in registration order.
std::span<const CurveEntry> AllCurves();

// Fills the table with all 31 curves (clearing it first, so calling it again
// is harmless).
void RegisterCurves();

// Empties the table.
void ResetCurves();

// The curve registered as "EZEase::" + name + "()", any letter case. The key
// is built in a stack buffer, so the lookup allocates nothing. A name that is
// not registered (or too long to be a key) gives the linear curve.
EaseFunction FindCurve(std::string_view name);

// Individual curves that other curves are built from, for direct use.
float EaseLinear(float t, float b, float c, float d);
float EaseOutBounce(float t, float b, float c, float d);
float EaseInBounce(float t, float b, float c, float d);

}  // namespace plodix
