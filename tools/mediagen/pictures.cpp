#include "mediagen/pictures.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

namespace {

constexpr float kPi = 3.14159265358979f;

// A bevelled, glossy block filling the square (x0, y0, size): light falls
// from the top left, the rim is dark, the face has a soft vertical gradient.
void DrawBlock(Canvas& c, int x0, int y0, int size, const Rgba& base, float grain = 0.0f,
               std::uint32_t seed = 0) {
  const float s = static_cast<float>(size);
  const float half = s / 2, radius = s * 0.1f, bevel = s * 0.13f;
  c.Paint(x0, y0, x0 + size, y0 + size, [&](float x, float y) {
    float lx = x - x0, ly = y - y0;
    auto dist = [&](float px, float py) {
      return RoundBoxDistance(px, py, half, half, half - 0.5f, half - 0.5f, radius);
    };
    float d = dist(lx, ly);
    float cov = Coverage(d);
    if (cov <= 0) return Rgba{};
    float inner = -d;  // depth inside the block
    // Face: lighter at the top, darker at the bottom.
    float t = ly / s;
    Rgba col = Mix(Scale(base, 1.18f), Scale(base, 0.82f), t);
    if (grain > 0) {
      float n = ValueNoise(lx * 0.35f, ly * 0.35f, seed) * 0.6f +
                ValueNoise(lx * 1.1f, ly * 1.1f, seed + 7) * 0.4f;
      col = Scale(col, 1.0f + (n - 0.5f) * grain);
    }
    if (inner < bevel) {
      // Bevel: outward normal from the distance field, lit from the top left.
      float nx = dist(lx + 0.5f, ly) - dist(lx - 0.5f, ly);
      float ny = dist(lx, ly + 0.5f) - dist(lx, ly - 0.5f);
      float len = std::sqrt(nx * nx + ny * ny);
      if (len > 0) {
        nx /= len;
        ny /= len;
      }
      float light = -(nx * 0.6f + ny * 0.8f);  // > 0 facing the light
      float k = 1.0f + 0.55f * light;
      float edge = 1.0f - SmoothStep(bevel - 1.5f, bevel, inner);
      col = Mix(col, Scale(base, k * (light > 0 ? 1.15f : 0.9f)), edge);
      if (light > 0) col = Mix(col, Hex(0xFFFFFF), edge * light * 0.35f);
    }
    // Dark outer rim.
    col = Mix(col, Scale(base, 0.35f), 1.0f - SmoothStep(0.6f, 1.8f, inner));
    // Gloss: a soft highlight over the upper face.
    float gx = (lx - s * 0.42f) / (s * 0.34f), gy = (ly - s * 0.3f) / (s * 0.17f);
    float gloss = Clamp01(1.0f - (gx * gx + gy * gy)) * 0.32f;
    col = Mix(col, Hex(0xFFFFFF), gloss * (inner > bevel ? 1.0f : 0.3f));
    col.a = cov;
    return col;
  });
}

// Line-clear bar: bright white core, slightly cyan towards the top and bottom.
void DrawClearBar(Canvas& c, int x0, int y0) {
  c.Paint(x0, y0, x0 + 50, y0 + 50, [&](float, float y) {
    float v = std::fabs((y - y0) - 25.0f) / 25.0f;  // 0 middle, 1 edges
    Rgba col = Mix(Hex(0xFFFFFF), Hex(0x9FE8FF), SmoothStep(0.2f, 1.0f, v));
    col.a = 0.97f - 0.25f * v * v;
    return col;
  });
}

// Sweep square: a bright leading edge on the right with a glow that fades
// out towards the left, so it reads as a blade moving right.
void DrawSweep(Canvas& c, int x0, int y0) {
  c.Paint(x0, y0, x0 + 50, y0 + 50, [&](float x, float y) {
    float u = (x - x0) / 50.0f, v = (y - y0) / 50.0f;
    float vert = 1.0f - std::pow(std::fabs(v - 0.5f) * 2.0f, 6.0f) * 0.6f;
    float glow = std::pow(u, 2.2f);
    float edge = SmoothStep(0.86f, 0.97f, u) * (1.0f - SmoothStep(0.985f, 1.0f, u) * 0.3f);
    Rgba col = Mix(Hex(0x58C8FF), Hex(0xFFFFFF), std::max(edge, glow * 0.5f));
    col.a = Clamp01((glow * 0.75f + edge) * vert);
    return col;
  });
}

// Round spark / attack shot: white core, golden glow and four short rays.
void DrawOrb(Canvas& c, int x0, int y0) {
  c.Paint(x0, y0, x0 + 50, y0 + 50, [&](float x, float y) {
    float dx = x - x0 - 25, dy = y - y0 - 25;
    float r = std::sqrt(dx * dx + dy * dy) / 25.0f;
    float core = 1.0f - SmoothStep(0.12f, 0.3f, r);
    float glow = std::pow(Clamp01(1.0f - r), 2.0f);
    float ray = std::max(std::exp(-std::fabs(dx) * 0.9f), std::exp(-std::fabs(dy) * 0.9f)) *
                Clamp01(1.0f - r) * 0.8f;
    Rgba col = Mix(Hex(0xFF9A1F), Hex(0xFFF4C0), Clamp01(glow * 1.3f));
    col = Mix(col, Hex(0xFFFFFF), core);
    col.a = Clamp01(std::max({core, glow * 0.95f, ray}));
    return col;
  });
}

// Star spark: a cyan four-pointed twinkle.
void DrawStar(Canvas& c, int x0, int y0) {
  c.Paint(x0, y0, x0 + 50, y0 + 50, [&](float x, float y) {
    float dx = std::fabs(x - x0 - 25) / 25.0f, dy = std::fabs(y - y0 - 25) / 25.0f;
    // Astroid-like star: small where both offsets are large.
    float star = 1.0f - (std::sqrt(dx) + std::sqrt(dy));
    float body = SmoothStep(-0.05f, 0.35f, star);
    float r = std::sqrt(dx * dx + dy * dy);
    float glow = std::pow(Clamp01(1.0f - r * 1.6f), 2.0f) * 0.7f;
    Rgba col = Mix(Hex(0x5FE3FF), Hex(0xFFFFFF), SmoothStep(0.2f, 0.7f, star));
    col.a = Clamp01(std::max(body, glow));
    return col;
  });
}

// Hard-drop trail: vertical streaks, strongest at the bottom and fading to
// nothing at the top, so stacked copies read as a falling wake.
void DrawTrail(Canvas& c, int x0, int y0) {
  c.Paint(x0, y0, x0 + 50, y0 + 50, [&](float x, float y) {
    float u = (x - x0) / 50.0f, v = (y - y0) / 50.0f;
    float streak =
        0.55f + 0.45f * std::sin(u * kPi * 10.0f + 0.6f) * std::sin(u * kPi * 3.0f + 1.1f);
    float sideFade = SmoothStep(0.0f, 0.08f, u) * SmoothStep(0.0f, 0.08f, 1.0f - u);
    float fade = std::pow(v, 1.6f);
    Rgba col = Mix(Hex(0x7FD0FF), Hex(0xFFFFFF), streak * 0.6f);
    col.a = Clamp01(fade * (0.35f + 0.5f * streak) * sideFade);
    return col;
  });
}

// Deterministic fractal noise.
float Fbm(float x, float y, std::uint32_t seed) {
  float sum = 0, amp = 0.5f;
  for (int i = 0; i < 4; ++i) {
    sum += ValueNoise(x, y, seed + i) * amp;
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  return sum;
}

// A glass panel with a rounded neon rim: (x0, y0)-(x1, y1).
void DrawPanel(Canvas& c, float x0, float y0, float x1, float y1, float radius, const Rgba& fill,
               const Rgba& rimA, const Rgba& rimB, float rim = 2.5f) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  int bx0 = static_cast<int>(x0) - 8, by0 = static_cast<int>(y0) - 8;
  int bx1 = static_cast<int>(x1) + 9, by1 = static_cast<int>(y1) + 9;
  c.Paint(bx0, by0, bx1, by1, [&](float x, float y) {
    float d = RoundBoxDistance(x, y, cx, cy, hw, hh, radius);
    float t = Clamp01(((x - x0) / (x1 - x0) + (y - y0) / (y1 - y0)) * 0.5f);
    Rgba rimCol = Mix(rimA, rimB, t);
    if (d > 0) {  // outer glow
      Rgba g = rimCol;
      g.a = 0.35f * std::exp(-d * 0.45f);
      return g;
    }
    float depth = -d;
    Rgba inside = fill;
    // Glass: a touch lighter at the top, darker at the bottom.
    inside = Mix(inside, Hex(0x3A4680, fill.a), Clamp01(0.18f - (y - y0) / (y1 - y0) * 0.18f));
    float rimCov = 1.0f - SmoothStep(rim - 0.5f, rim + 0.5f, depth);
    Rgba col = Mix(inside, rimCol, rimCov);
    col.a = std::max(inside.a, rimCov) * Coverage(d);
    // Inner glow along the rim.
    col = Mix(col, rimCol, 0.18f * std::exp(-(depth - rim) * 0.35f) * (depth > rim ? 1.0f : 0.0f));
    return col;
  });
}

void CentredLabel(Canvas& c, const Face& face, float cx, float baseline, const std::u32string& text,
                  const Rgba& color) {
  float w = static_cast<float>(StringAdvance(face, text));
  DrawString(c, face, cx - w / 2, baseline + 1.5f, text, Hex(0x000000, 0.6f));
  DrawString(c, face, cx - w / 2, baseline, text, color);
}

void DrawMonitor(Canvas& c, float cx, float cy, float w, float h, const Rgba& rim,
                 const Rgba& screen) {
  // Stand.
  c.Paint(static_cast<int>(cx - w), static_cast<int>(cy), static_cast<int>(cx + w),
          static_cast<int>(cy + h), [&](float x, float y) {
            float d = std::min(RoundBoxDistance(x, y, cx, cy + h / 2 + 4, 3, 6, 1),
                               RoundBoxDistance(x, y, cx, cy + h / 2 + 10, w * 0.18f, 2, 2));
            Rgba col = Scale(rim, 0.8f);
            col.a = Coverage(d);
            return col;
          });
  c.Paint(static_cast<int>(cx - w / 2 - 3), static_cast<int>(cy - h / 2 - 3),
          static_cast<int>(cx + w / 2 + 4), static_cast<int>(cy + h / 2 + 4),
          [&](float x, float y) {
            float d = RoundBoxDistance(x, y, cx, cy, w / 2, h / 2, 4);
            float depth = -d;
            float t = Clamp01((y - (cy - h / 2)) / h);
            Rgba inner = Mix(screen, Scale(screen, 0.55f), t);
            Rgba col = Mix(inner, rim, 1.0f - SmoothStep(2.5f, 3.5f, depth));
            col.a = Coverage(d);
            return col;
          });
}

}  // namespace

Canvas MakeSheet() {
  Canvas c(400, 100);
  const std::uint32_t colours[7] = {0x2EC8F0, 0x2F6BF0, 0xF5922A, 0x4CD04A,
                                    0xEE3B4B, 0xA852E6, 0xF7D33A};
  for (int i = 0; i < 7; ++i) DrawBlock(c, 50 * i, 0, 50, Hex(colours[i]));
  DrawBlock(c, 50, 50, 50, Hex(0x8C909C), 0.45f, 11);
  DrawClearBar(c, 100, 50);
  DrawSweep(c, 150, 50);
  DrawOrb(c, 200, 50);
  DrawStar(c, 250, 50);
  DrawTrail(c, 300, 50);
  return c;
}

Canvas MakeBackground() {
  const int W = 1280, H = 720;
  Canvas c(W, H);
  // Deep night gradient with slow nebula clouds.
  c.Paint(0, 0, W, H, [&](float x, float y) {
    float t = y / H;
    Rgba col = Mix(Hex(0x0A0F2C), Hex(0x1B0B2E), t);
    float n = Fbm(x / 260.0f, y / 260.0f, 3);
    float m = Fbm(x / 170.0f + 40, y / 170.0f, 9);
    col = Mix(col, Hex(0x27306E), SmoothStep(0.45f, 0.8f, n) * 0.55f);
    col = Mix(col, Hex(0x4A1D5C), SmoothStep(0.5f, 0.85f, m) * 0.45f);
    // Diagonal light beams.
    float beam = std::sin((x * 0.7f + y) / 95.0f) * 0.5f + 0.5f;
    col = Mix(col, Hex(0x3B4FA0), std::pow(beam, 12.0f) * 0.12f);
    // Vignette.
    float vx = (x - W / 2.0f) / (W / 2.0f), vy = (y - H / 2.0f) / (H / 2.0f);
    col = Scale(col, 1.0f - 0.35f * Clamp01(vx * vx * 0.6f + vy * vy * 0.8f));
    col.a = 1;
    return col;
  });
  // Stars.
  Lcg rng(77);
  for (int i = 0; i < 260; ++i) {
    float sx = rng.Unit() * W, sy = rng.Unit() * H, size = 0.6f + rng.Unit() * 1.4f;
    float bright = 0.25f + rng.Unit() * 0.55f;
    c.Paint(static_cast<int>(sx) - 4, static_cast<int>(sy) - 4, static_cast<int>(sx) + 5,
            static_cast<int>(sy) + 5, [&](float x, float y) {
              float d = std::sqrt((x - sx) * (x - sx) + (y - sy) * (y - sy));
              Rgba col = Hex(0xDDE6FF);
              col.a = bright * std::exp(-d * d / (size * size));
              return col;
            });
  }
  // Faint drifting pieces, outlines only, so they never compete with the wells.
  static const int shapes[7][4][2] = {
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 0}, {0, 1}, {1, 1}, {2, 1}},
      {{2, 0}, {0, 1}, {1, 1}, {2, 1}}, {{1, 0}, {2, 0}, {0, 1}, {1, 1}},
      {{0, 0}, {1, 0}, {1, 1}, {2, 1}}, {{1, 0}, {0, 1}, {1, 1}, {2, 1}},
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
  const std::uint32_t tints[7] = {0x2EC8F0, 0x2F6BF0, 0xF5922A, 0x4CD04A,
                                  0xEE3B4B, 0xA852E6, 0xF7D33A};
  Lcg prng(2024);
  for (int i = 0; i < 22; ++i) {
    int id = static_cast<int>(prng.Next() % 7);
    float cell = 28.0f + prng.Unit() * 40.0f;
    float px = prng.Unit() * (W + 100) - 50, py = prng.Unit() * (H + 100) - 50;
    bool turn = prng.Next() & 1;
    float alpha = 0.05f + prng.Unit() * 0.06f;
    for (const auto& sq : shapes[id]) {
      float gx = static_cast<float>(turn ? sq[1] : sq[0]),
            gy = static_cast<float>(turn ? sq[0] : sq[1]);
      float x0 = px + gx * cell, y0 = py + gy * cell;
      c.Paint(static_cast<int>(x0) - 2, static_cast<int>(y0) - 2, static_cast<int>(x0 + cell) + 3,
              static_cast<int>(y0 + cell) + 3, [&](float x, float y) {
                float d = RoundBoxDistance(x, y, x0 + cell / 2, y0 + cell / 2, cell / 2 - 1.5f,
                                           cell / 2 - 1.5f, cell * 0.12f);
                Rgba col = Hex(tints[id]);
                float ring = Coverage(std::fabs(d + 1.0f) - 1.0f);
                col.a = ring * alpha * 2.2f + Coverage(d) * alpha * 0.5f;
                return col;
              });
    }
  }
  return c;
}

Canvas MakeFrame(const Face& label, const HudText& hud) {
  // The frame is drawn from texture x 24; every position below is given in
  // frame coordinates (the well's top-left corner is at (148, 25)) and
  // shifted by 24 when painted.
  const int off = 24;
  Canvas c(579 + 0, 641);
  Canvas frame(555, 641);
  const Rgba glass = Hex(0x080B1E, 0.9f);
  const Rgba rimA = Hex(0x46D8FF), rimB = Hex(0xC05CFF);
  // Well: 260 x 520 at (148, 25), a rim around it.
  DrawPanel(frame, 141, 18, 415, 552, 8, Hex(0x05071A, 0.93f), rimA, rimB, 4.0f);
  // Cell grid lines inside the well.
  frame.Paint(148, 25, 408, 545, [&](float x, float y) {
    float gx = std::fmod(x - 148, 26.0f), gy = std::fmod(y - 25, 26.0f);
    float line = (gx < 1.0f || gy < 1.0f) ? 1.0f : 0.0f;
    Rgba col = Hex(0x8FA8FF);
    col.a = line * 0.07f;
    return col;
  });
  // Score panel under the well, around the score digits (drawn from y 540).
  int scoreTop = std::min(556, 540 + hud.scoreInkTop - 8);
  int scoreBottom = std::min(637, 540 + hud.scoreInkBottom + 8);
  DrawPanel(frame, 141, static_cast<float>(std::max(scoreTop, 556)), 415,
            static_cast<float>(std::max(scoreBottom, 600)), 8, glass, rimB, rimA);
  // Hold box: pieces at x 17..121, y 120..172.
  DrawPanel(frame, 6, 72, 134, 186, 10, glass, rimA, rimB);
  CentredLabel(frame, label, 70, 100, U"HOLD", Hex(0xBFEFFF));
  // Line and Level counters (solo): labels drawn from (28, 205) and
  // (28, 305), values right-aligned to x 108 from y 265 and 365 (frame
  // coordinates of the screen positions (380, 280), (380, 380), (300, 340)
  // and (300, 440) with the well at (500, 100)).
  int lineTop = 205 + hud.labelInkTop - 8;
  int lineBottom = 265 + hud.valueInkBottom + 8;
  int levelTop = 305 + hud.labelInkTop - 8;
  int levelBottom = 365 + hud.valueInkBottom + 8;
  int split = (lineBottom + levelTop) / 2;
  DrawPanel(frame, 6, static_cast<float>(std::max(lineTop, 194)), 134,
            static_cast<float>(std::min(lineBottom, split - 3)), 10, glass, rimA, rimB);
  DrawPanel(frame, 6, static_cast<float>(std::max(levelTop, split + 3)), 134,
            static_cast<float>(levelBottom), 10, glass, rimA, rimB);
  // Next piece: cells at x 463..523, y 95..125.
  DrawPanel(frame, 448, 56, 540, 140, 10, glass, rimB, rimA);
  CentredLabel(frame, label, 494, 81, U"NEXT", Hex(0xF0D0FF));
  // The four pieces after it: y 225, 295, 365, 435, each two cells of 15.
  DrawPanel(frame, 448, 210, 540, 480, 10, glass, rimB, rimA);
  for (int k = 1; k < 4; ++k) {
    float y = 225 + 70 * k - 20;
    frame.Paint(458, static_cast<int>(y), 531, static_cast<int>(y) + 1, [&](float x, float) {
      Rgba col = Hex(0x9FB4FF);
      col.a = 0.18f * std::sin((x - 458) / 73.0f * kPi);
      return col;
    });
  }
  for (int y = 0; y < 641; ++y)
    for (int x = 0; x < 555; ++x) c.At(x + off, y) = frame.At(x, y);
  return c;
}

Canvas MakeOptions(const Face& label) {
  Canvas c(1280, 200);
  struct Size {
    int w, h;
    const char32_t* text;
  };
  const Size sizes[4] = {{1280, 720, U"1280 x 720"},
                         {1366, 768, U"1366 x 768"},
                         {1680, 1050, U"1680 x 1050"},
                         {1920, 1080, U"1920 x 1080"}};
  const Rgba glass = Hex(0x0A0E24, 0.85f);
  for (int i = 0; i < 4; ++i) {
    float x0 = 320.0f * i;
    DrawPanel(c, x0 + 6, 8, x0 + 314, 92, 12, glass, Hex(0x46D8FF), Hex(0xC05CFF));
    // A screen drawn to the size's proportions, bigger for bigger sizes.
    float mw = 40.0f + (sizes[i].w - 1280) / 640.0f * 26.0f;
    float mh = mw * sizes[i].h / sizes[i].w;
    DrawMonitor(c, x0 + 52, 44, mw, mh, Hex(0xB8C6E8), Hex(0x2F6BF0));
    std::u32string text = sizes[i].text;
    float tw = static_cast<float>(StringAdvance(label, text));
    float tx = x0 + 98 + (206 - tw) / 2;
    DrawString(c, label, tx, 63.5f, text, Hex(0x000000, 0.6f));
    DrawString(c, label, tx, 62, text, Hex(0xF2F6FF));
  }
  // Full screen: the screen filled, arrows pointing to its corners.
  DrawPanel(c, 6, 106, 94, 194, 12, glass, Hex(0x46D8FF), Hex(0xC05CFF));
  DrawMonitor(c, 50, 146, 60, 38, Hex(0xB8C6E8), Hex(0x4CD04A));
  c.Paint(20, 127, 80, 165, [&](float x, float y) {
    float dx = std::fabs(x - 50), dy = std::fabs(y - 146);
    // Diagonal strokes from the middle towards the corners, with heads.
    float along = (dx * 26 + dy * 15) / std::sqrt(26.0f * 26 + 15.0f * 15);
    float across = std::fabs(dx * 15 - dy * 26) / std::sqrt(26.0f * 26 + 15.0f * 15);
    float shaft = (along > 8 && along < 26) ? Coverage(across - 1.2f) : 0.0f;
    float head = (along > 20 && along < 29) ? Coverage(across - (29 - along) * 0.7f) : 0.0f;
    Rgba col = Hex(0xFFFFFF);
    col.a = std::max(shaft, head);
    return col;
  });
  // Windowed: a small window with a title bar on the screen.
  DrawPanel(c, 106, 106, 194, 194, 12, glass, Hex(0x46D8FF), Hex(0xC05CFF));
  DrawMonitor(c, 150, 146, 60, 38, Hex(0xB8C6E8), Hex(0x1A2450));
  c.Paint(128, 133, 174, 161, [&](float x, float y) {
    float d = RoundBoxDistance(x, y, 147, 148, 14, 9, 2);
    Rgba col = y < 143 ? Hex(0xF7D33A) : Hex(0xE8EEFF);
    col.a = Coverage(d);
    return col;
  });
  return c;
}

Canvas MakeIcon() {
  Canvas c(256, 256);
  c.Paint(0, 0, 256, 256, [&](float x, float y) {
    float d = RoundBoxDistance(x, y, 128, 128, 124, 124, 40);
    Rgba col = Mix(Hex(0x1A2158), Hex(0x2A0F3E), y / 256.0f);
    col = Mix(col, Hex(0x46D8FF), (1.0f - SmoothStep(2.0f, 5.0f, -d)) * 0.8f);
    col.a = Coverage(d);
    return col;
  });
  // A T on an L and an I: three pieces locking together.
  const int cell = 50;
  auto block = [&](int gx, int gy, std::uint32_t colour) {
    DrawBlock(c, 28 + gx * cell, 28 + gy * cell, cell, Hex(colour));
  };
  block(1, 0, 0xA852E6);
  block(0, 1, 0xA852E6);
  block(1, 1, 0xA852E6);
  block(2, 1, 0xA852E6);
  block(3, 1, 0xF5922A);
  block(3, 2, 0xF5922A);
  block(2, 2, 0xF5922A);
  block(1, 2, 0xF5922A);
  for (int i = 0; i < 4; ++i) block(i, 3, 0x2EC8F0);
  return c;
}

}  // namespace mediagen
