// FreeType access for the media generator: opens a face at a pixel size and
// renders glyph coverage maps, plain or as the outer border of a stroke.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mediagen/canvas.h"

namespace mediagen {

// Coverage 0..1 of one glyph. left is the distance from the pen to the first
// column, top the distance from the baseline up to the first row.
struct GlyphMap {
  int left = 0, top = 0, w = 0, h = 0;
  std::vector<float> a;
  float At(int x, int y) const {
    return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : a[static_cast<std::size_t>(y) * w + x];
  }
};

class Face {
 public:
  Face();
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool Open(const std::string& path);
  bool IsOpen() const;
  void SetPixelSize(int px);
  // Line metrics at the current size, in whole pixels.
  int Ascender() const;
  int Descender() const;  // negative: below the baseline
  bool HasGlyph(char32_t c) const;
  int Advance(char32_t c) const;
  // Filled glyph; with border > 0 the glyph grown by border pixels on every
  // side (a stroke's outside half together with the glyph).
  GlyphMap Render(char32_t c, float border = 0.0f) const;
  std::string FamilyName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Plain text on a canvas, pen starting at (x, baseline).
int StringAdvance(const Face& face, const std::u32string& text);
void DrawString(Canvas& canvas, const Face& face, float x, float baseline,
                const std::u32string& text, const Rgba& color);

}  // namespace mediagen
