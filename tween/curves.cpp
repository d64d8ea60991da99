/*
 * Implements the easing curves and a name table in which their case does not matter. Each curve
 * maps elapsed time t, start b, change c and duration d to a value, computed in double and rounded
 * to float through F. The 31 curves sit in the constant array kCurves, which RegisterCurves copies
 * into the shared table under keys made of prefix, name and suffix. FindCurve builds the same key
 * in a stack buffer and looks it up with the case-blind hash and equality. Until RegisterCurves
 * has run, every lookup falls back to the linear curve.
 */
#include "tween/curves.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/fnv.h"

namespace plodix {
namespace {

constexpr double kPi = std::numbers::pi;

// Only 'A' to 'Z' are shifted, by 32 to their lower-case codes; every other byte, including
// non-ASCII ones, is left as is and so must match exactly.
char LowerAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

// Rounds the double result of a curve to float.
float F(double v) { return static_cast<float>(v); }

// Phase of the elastic curves, with the amplitude a set to the change c: a
// negative change gives p/4, a positive one p/(2 pi) * asin(1), also p/4.
double ElasticPhase(double p, double a, double c) {
  // This branch is taken when the change is negative; c / a is then 1, and asin is only reached
  // with that argument.
  if (a < std::fabs(c)) return p / 4;
  return p / (2 * kPi) * std::asin(c / a);
}

// The bounce thresholds and offsets are held as 32-bit floats.
constexpr double kBounce1 = static_cast<float>(1 / 2.75);
// Segment boundaries of EaseOutBounce, compared against the double u, so the float rounding moves
// each boundary by a tiny amount.
constexpr double kBounce2 = static_cast<float>(2 / 2.75);
constexpr double kBounce25 = static_cast<float>(2.5 / 2.75);
constexpr double kBounce15 = static_cast<float>(1.5 / 2.75);
constexpr double kBounce225 = static_cast<float>(2.25 / 2.75);
constexpr double kBounce2625 = static_cast<float>(2.625 / 2.75);

// For h below 1 the first half accelerates from b; for h of 1 or more the second half is mirrored
// about b + c / 2, so at t = d (g = 0) the result is b + c.
float EaseInOutBack(float t, float b, float c, float d) {
  const double s = 1.525;
  double h = double(t) / (double(d) / 2);
  if (h < 1) return F(double(c) / 2 * (h * h * ((s + 1) * h - s)) + b);
  double g = h - 2;
  return F(double(c) / 2 * (g * g * ((s + 1) * g + s) + 2) + b);
}

float EaseInExpo(float t, float b, float c, float d) {
  // The formula alone would give b + c * 2^-10 at t = 0, so the exact start is returned here.
  if (t == 0) return b;
  double u = double(t) / d;
  return F(double(c) * std::exp2(10 * (u - 1)) + b);
}

float EaseInOutCirc(float t, float b, float c, float d) {
  double h = double(t) / (double(d) / 2);
  if (h < 1) return F(-(double(c) / 2) * (std::sqrt(1 - h * h) - 1) + b);
  double g = h - 2;
  return F(double(c) / 2 * (std::sqrt(1 - g * g) + 1) + b);
}

float EaseOutExpo(float t, float b, float c, float d) {
  // Without this the end would be b + c * (1 - 2^-10), short of the target.
  if (t == d) return F(double(b) + c);
  double u = double(t) / d;
  return F(double(c) * (1 - std::exp2(-10 * u)) + b);
}

float EaseOutElastic(float t, float b, float c, float d) {
  if (t == 0) return b;
  double u = double(t) / d;
  if (u == 1) return F(double(b) + c);
  if (c == 0) return b;  // no change: the phase rule would take asin(0 / 0)
  // Period of the oscillation: for d = 1000 ms, p = 300 and the phase s = 75.
  double p = 0.3 * d;
  double a = c;
  double s = ElasticPhase(p, a, c);
  return F(a * std::exp2(-10 * u) * std::sin((u * d - s) * (2 * kPi) / p) + c + b);
}

float EaseInOutQuad(float t, float b, float c, float d) {
  double h = double(t) / (double(d) / 2);
  // Example with b = 0, c = 100, d = 1000: t = 250 gives h = 0.5 and 12.5; t = 750 gives g = 0.5
  // and -50 * (-1.75) = 87.5.
  if (h < 1) return F(double(c) / 2 * h * h + b);
  double g = h - 1;
  return F(-(double(c) / 2) * (g * (g - 2) - 1) + b);
}

float EaseInSine(float t, float b, float c, float d) {
  double u = double(t) / d;
  // At u = 0.5, cos(pi / 4) is about 0.707, so the value is about b + 0.293 * c.
  return F(-double(c) * std::cos(u * (kPi / 2)) + c + b);
}

float EaseOutQuint(float t, float b, float c, float d) {
  double g = double(t) / d - 1;
  // g runs from -1 at t = 0 to 0 at t = d, so the result runs from b to b + c.
  return F(double(c) * (g * g * g * g * g + 1) + b);
}

float EaseOutCubic(float t, float b, float c, float d) {
  double g = double(t) / d - 1;
  return F(double(c) * (g * g * g + 1) + b);
}

float EaseInOutBounce(float t, float b, float c, float d) {
  // The first half plays EaseInBounce at double speed and half height; the second plays
  // EaseOutBounce from its start, raised by c / 2.
  if (double(t) < double(d) / 2) return F(0.5 * EaseInBounce(t * 2, 0, c, d) + b);
  return F(0.5 * EaseOutBounce(t * 2 - d, 0, c, d) + 0.5 * c + b);
}

float EaseOutSine(float t, float b, float c, float d) {
  double u = double(t) / d;
  return F(double(c) * std::sin(u * (kPi / 2)) + b);
}

float EaseInBack(float t, float b, float c, float d) {
  const double s = 1.70158;
  double u = double(t) / d;
  // The curve first dips below b: at u = 0.5 the factor is 0.25 * (1.35079 - 1.70158), about
  // -0.088 of c.
  return F(double(c) * u * u * ((s + 1) * u - s) + b);
}

float EaseInOutExpo(float t, float b, float c, float d) {
  if (t == 0) return b;
  // Both ends are returned exactly, as the exponential terms never reach 0 or 1.
  if (t == d) return F(double(b) + c);
  double h = double(t) / (double(d) / 2);
  if (h < 1) return F(double(c) / 2 * std::exp2(10 * (h - 1)) + b);
  return F(double(c) / 2 * (2 - std::exp2(-10 * (h - 1))) + b);
}

float EaseOutQuart(float t, float b, float c, float d) {
  double g = double(t) / d - 1;
  return F(-double(c) * (g * g * g * g - 1) + b);
}

float EaseInCirc(float t, float b, float c, float d) {
  double u = double(t) / d;
  // Meant for t in [0, d]: beyond that, 1 - u * u is negative and sqrt has no real result.
  return F(-double(c) * (std::sqrt(1 - u * u) - 1) + b);
}

float EaseOutBack(float t, float b, float c, float d) {
  const double s = 1.70158;
  double g = double(t) / d - 1;
  // Overshoots past b + c before settling; at u = 1, g is 0 and the result is exactly b + c.
  return F(double(c) * (g * g * ((s + 1) * g + s) + 1) + b);
}

float EaseInOutQuint(float t, float b, float c, float d) {
  double h = double(t) / (double(d) / 2);
  if (h < 1) return F(double(c) / 2 * h * h * h * h * h + b);
  double g = h - 2;
  return F(double(c) / 2 * (g * g * g * g * g + 2) + b);
}

float EaseInQuint(float t, float b, float c, float d) {
  double u = double(t) / d;
  return F(double(c) * u * u * u * u * u + b);
}

float EaseInQuad(float t, float b, float c, float d) {
  double u = double(t) / d;
  return F(double(c) * u * u + b);
}

float EaseInOutCubic(float t, float b, float c, float d) {
  double h = double(t) / (double(d) / 2);
  if (h < 1) return F(double(c) / 2 * h * h * h + b);
  double g = h - 2;
  return F(double(c) / 2 * (g * g * g + 2) + b);
}

float EaseInCubic(float t, float b, float c, float d) {
  double u = double(t) / d;
  return F(double(c) * u * u * u + b);
}

float EaseOutCirc(float t, float b, float c, float d) {
  double g = double(t) / d - 1;
  return F(double(c) * std::sqrt(1 - g * g) + b);
}

float EaseOutQuad(float t, float b, float c, float d) {
  double u = double(t) / d;
  return F(-double(c) * u * (u - 2) + b);
}

float EaseInOutElastic(float t, float b, float c, float d) {
  if (t == 0) return b;
  double h = double(t) / (double(d) / 2);
  // h is 2 exactly when t equals d.
  if (h == 2) return F(double(b) + c);
  if (c == 0) return b;  // no change: the phase rule would take asin(0 / 0)
  // The in-out variant uses a longer period, 0.45 of d, than the 0.3 of the one-sided elastic
  // curves.
  double p = 0.45 * d;
  double a = c;
  double s = ElasticPhase(p, a, c);
  double g = h - 1;
  double wave = std::sin((g * d - s) * (2 * kPi) / p);
  if (h < 1) return F(-0.5 * a * std::exp2(10 * g) * wave + b);
  return F(0.5 * a * std::exp2(-10 * g) * wave + c + b);
}

float EaseInElastic(float t, float b, float c, float d) {
  if (t == 0) return b;
  double u = double(t) / d;
  if (u == 1) return F(double(b) + c);
  if (c == 0) return b;  // no change: the phase rule would take asin(0 / 0)
  double p = 0.3 * d;
  double a = c;
  double s = ElasticPhase(p, a, c);
  double g = u - 1;
  return F(-a * std::exp2(10 * g) * std::sin((g * d - s) * (2 * kPi) / p) + b);
}

float EaseInOutSine(float t, float b, float c, float d) {
  double u = double(t) / d;
  return F(-(double(c) / 2) * (std::cos(kPi * u) - 1) + b);
}

float EaseInOutQuart(float t, float b, float c, float d) {
  double h = double(t) / (double(d) / 2);
  if (h < 1) return F(double(c) / 2 * h * h * h * h + b);
  double g = h - 2;
  return F(-(double(c) / 2) * (g * g * g * g - 2) + b);
}

float EaseInQuart(float t, float b, float c, float d) {
  double u = double(t) / d;
  return F(double(c) * u * u * u * u + b);
}

// The registration order is also the order AllCurves reports. "EaseLinear" differs in case from
// the other names, but lookups ignore case, so "easeLinear" finds it too.
constexpr std::array<CurveEntry, 31> kCurves = {{
    {"easeInOutBack", EaseInOutBack},     {"easeInExpo", EaseInExpo},
    {"easeInOutCirc", EaseInOutCirc},     {"easeOutExpo", EaseOutExpo},
    {"easeOutElastic", EaseOutElastic},   {"easeInOutQuad", EaseInOutQuad},
    {"EaseLinear", EaseLinear},           {"easeInSine", EaseInSine},
    {"easeOutQuint", EaseOutQuint},       {"easeOutCubic", EaseOutCubic},
    {"easeInOutBounce", EaseInOutBounce}, {"easeOutBounce", EaseOutBounce},
    {"easeOutSine", EaseOutSine},         {"easeInBack", EaseInBack},
    {"easeInOutExpo", EaseInOutExpo},     {"easeOutQuart", EaseOutQuart},
    {"easeInCirc", EaseInCirc},           {"easeOutBack", EaseOutBack},
    {"easeInOutQuint", EaseInOutQuint},   {"easeInQuint", EaseInQuint},
    {"easeInQuad", EaseInQuad},           {"easeInOutCubic", EaseInOutCubic},
    {"easeInCubic", EaseInCubic},         {"easeOutCirc", EaseOutCirc},
    {"easeOutQuad", EaseOutQuad},         {"easeInOutElastic", EaseInOutElastic},
    {"easeInElastic", EaseInElastic},     {"easeInOutSine", EaseInOutSine},
    {"easeInOutQuart", EaseInOutQuart},   {"easeInQuart", EaseInQuart},
    {"easeInBounce", EaseInBounce},
}};

constexpr std::string_view kKeyPrefix = "EZEase::";
constexpr std::string_view kKeySuffix = "()";

}  // namespace

// Names that differ only in ASCII case hash the same, as CurveKeyEqual requires for the
// unordered_map to find them.
std::size_t CurveKeyHash::operator()(std::string_view key) const noexcept {
  // Over the lower-cased bytes, as names match whatever their case.
  Fnv1a h;
  for (char ch : key) h.AddByte(static_cast<std::uint8_t>(LowerAscii(ch)));
  return static_cast<std::size_t>(h.h);
}

bool CurveKeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  // Lowering only maps bytes one to one, so keys of different lengths can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

CurveTable& Curves() {
  // A function-local static, built on the first call, so the table exists before any caller can
  // use it.
  static CurveTable table;
  return table;
}

// The span views the constant array and stays valid for the whole run.
std::span<const CurveEntry> AllCurves() { return kCurves; }

void RegisterCurves() {
  CurveTable& table = Curves();
  // Clearing first matters because emplace keeps an existing entry for an equal key instead of
  // replacing it.
  table.clear();
  for (const CurveEntry& entry : kCurves) {
    std::string key;
    // Exact size, so the string grows once per key.
    key.reserve(kKeyPrefix.size() + std::strlen(entry.name) + kKeySuffix.size());
    key.append(kKeyPrefix).append(entry.name).append(kKeySuffix);
    table.emplace(std::move(key), entry.function);
  }
}

void ResetCurves() { Curves().clear(); }

EaseFunction FindCurve(std::string_view name) {
  char buffer[96];
  // With a 96-byte buffer, an 8-byte prefix and a 2-byte suffix, names of up to 86 characters fit;
  // longer ones cannot be registered keys and get the linear curve.
  if (name.size() > sizeof(buffer) - kKeyPrefix.size() - kKeySuffix.size()) return EaseLinear;
  std::size_t n = 0;
  std::memcpy(buffer, kKeyPrefix.data(), kKeyPrefix.size());
  n += kKeyPrefix.size();
  std::memcpy(buffer + n, name.data(), name.size());
  n += name.size();
  std::memcpy(buffer + n, kKeySuffix.data(), kKeySuffix.size());
  n += kKeySuffix.size();
  const CurveTable& table = Curves();
  // The transparent hash and equality let the string_view be looked up without building a
  // std::string.
  auto it = table.find(std::string_view(buffer, n));
  return it == table.end() ? EaseLinear : it->second;
}

// Example: t = 500, b = 20, c = 100, d = 1000 gives 20 + 50 = 70.
float EaseLinear(float t, float b, float c, float d) { return F(double(c) * t / d + b); }

float EaseOutBounce(float t, float b, float c, float d) {
  double u = double(t) / d;
  // Four parabolas meeting the top at u = 1/2.75, 2/2.75 and 2.5/2.75; at u = 0.2 the first gives
  // 7.5625 * 0.04 = 0.3025 of c.
  if (u < kBounce1) return F(double(c) * (7.5625 * u * u) + b);
  if (u < kBounce2) {
    double g = u - kBounce15;
    return F(double(c) * (7.5626 * g * g + 0.75) + b);
  }
  if (u < kBounce25) {
    double g = u - kBounce225;
    return F(double(c) * (7.5625 * g * g + 0.9375) + b);
  }
  double g = u - kBounce2625;
  return F(double(c) * (7.5625 * g * g + 0.984375) + b);
}

float EaseInBounce(float t, float b, float c, float d) {
  // Mirrors EaseOutBounce in time and value: at t = 0 it reads the out curve at d, which is c, and
  // returns b.
  return F(double(c) - EaseOutBounce(d - t, 0, c, d) + b);
}

}  // namespace plodix
