/*
 * Implements the float RGBA canvas and its helpers: colour building and mixing, straight-alpha
 * "over" compositing into a row-major pixel vector, box painting through a per-pixel shader, and
 * 8-bit export for PNG. Every pixel write goes through Blend, which ignores out-of-range
 * coordinates, so callers may pass any box or position. The distance and noise functions are free
 * helpers for shaders.
 */
#include "mediagen/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/png_write.h"

namespace mediagen {

Rgba Hex(std::uint32_t rgb, float alpha) {
  // Each channel is one byte of rgb scaled to 0..1; 0x336699 gives r 0.2, g 0.4, b 0.6.
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
}

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Rgba Scale(const Rgba& c, float k) {
  return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a};
}

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h) {}

void Canvas::Blend(int x, int y, const Rgba& c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float sa = Clamp01(c.a * coverage);
  if (sa <= 0) return;
  Rgba& d = At(x, y);
  float oa = sa + d.a * (1 - sa);
  if (oa <= 0) {
    d = {};
    return;
  }
  // Colour channels are weighted by each layer's alpha, then divided by the result alpha. Black at
  // sa 0.5 over opaque white gives oa 1 and r (0 + 1*1*0.5)/1 = 0.5.
  d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
  d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
  d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
  d.a = oa;
}

void Canvas::Paint(int x0, int y0, int x1, int y1, const std::function<Rgba(float, float)>& shade) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, w_);
  y1 = std::min(y1, h_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Blend(x, y, shade(x + 0.5f, y + 0.5f));
}

void Canvas::Fill(const Rgba& c) { std::fill(px_.begin(), px_.end(), c); }

std::vector<std::uint8_t> Canvas::Bytes() const {
  std::vector<std::uint8_t> out(px_.size() * 4);
  // Clamping before scaling makes out-of-range floats saturate at 0 or 255.
  auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const Rgba& p = px_[i];
    bool clear = q(p.a) == 0;  // fully clear pixels store black, for stable bytes
    out[i * 4 + 0] = clear ? 0 : q(p.r);
    out[i * 4 + 1] = clear ? 0 : q(p.g);
    out[i * 4 + 2] = clear ? 0 : q(p.b);
    out[i * 4 + 3] = q(p.a);
  }
  return out;
}

bool Canvas::WritePng(const std::string& path) const {
  const std::vector<std::uint8_t> bytes = Bytes();
  return plodix::WritePngFile(path, bytes.data(), w_, h_);
}

float RoundBoxDistance(float x, float y, float cx, float cy, float hw, float hh, float r) {
  float qx = std::fabs(x - cx) - (hw - r);
  float qy = std::fabs(y - cy) - (hh - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  // Box at 0,0 with hw = hh = 10 and r = 2: point (10, 0) gives qx 2, qy -8, so 2 + 0 - 2 = 0, on
  // the edge.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Hash2(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // The low 24 bits divided by 2^24 give a value in [0, 1).
  return (h & 0xFFFFFF) / 16777216.0f;
}

float ValueNoise(float x, float y, std::uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Hash2(ix, iy, seed), b = Hash2(ix + 1, iy, seed);
  float c = Hash2(ix, iy + 1, seed), d = Hash2(ix + 1, iy + 1, seed);
  // The fractions are eased with the smoothstep curve before bilinear interpolation of the four
  // lattice hashes, so at integer x, y the result is exactly Hash2 of that point.
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

}  // namespace mediagen
