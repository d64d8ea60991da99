// A small RGBA drawing surface for the media generator: anti-aliased shapes
// from signed distances, gradients, and PNG output through libpng. Colours
// are straight (not premultiplied) floats 0..1; shapes are composited with
// the usual "over" rule.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mediagen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

Rgba Hex(std::uint32_t rgb, float alpha = 1.0f);
Rgba Mix(const Rgba& a, const Rgba& b, float t);
Rgba Scale(const Rgba& c, float k);  // rgb times k, alpha kept
float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

class Canvas {
 public:
  Canvas(int w, int h);
  int w() const { return w_; }
  int h() const { return h_; }
  Rgba& At(int x, int y) { return px_[static_cast<std::size_t>(y) * w_ + x]; }
  const Rgba& At(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }

  // Composites c over the pixel with extra coverage 0..1.
  void Blend(int x, int y, const Rgba& c, float coverage = 1.0f);
  // Calls shade(x + 0.5, y + 0.5) for every pixel of the box and blends the
  // colour it returns (its alpha is the coverage).
  void Paint(int x0, int y0, int x1, int y1, const std::function<Rgba(float, float)>& shade);
  void Fill(const Rgba& c);

  // Row-major 8-bit RGBA, rounded.
  std::vector<std::uint8_t> Bytes() const;
  bool WritePng(const std::string& path) const;

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Signed distance to a rounded box centred on (cx, cy) with half sizes
// (hw, hh) and corner radius r: negative inside.
float RoundBoxDistance(float x, float y, float cx, float cy, float hw, float hh, float r);
// Coverage of a shape at signed distance d (one-pixel anti-aliasing).
inline float Coverage(float d) { return Clamp01(0.5f - d); }

// Deterministic noise: a hash of integer coordinates, and smooth value noise.
float Hash2(int x, int y, std::uint32_t seed);
float ValueNoise(float x, float y, std::uint32_t seed);

// Small deterministic random source.
struct Lcg {
  std::uint64_t s;
  explicit Lcg(std::uint64_t seed) : s(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  std::uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(s >> 33);
  }
  float Unit() { return static_cast<float>(Next() & 0xFFFFFF) / 16777216.0f; }  // [0, 1)
  float Signed() { return Unit() * 2.0f - 1.0f; }
};

}  // namespace mediagen
