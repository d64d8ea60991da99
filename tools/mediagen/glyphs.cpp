/*
 * Wraps FreeType behind Face's private Impl, which owns one library and at most one face handle;
 * the destructor releases the face before the library that created it. Open must succeed and
 * SetPixelSize be called before metrics, advances or rendering, which all read the face's current
 * size. Render turns a glyph outline, optionally stroked outward, into a float coverage GlyphMap,
 * and DrawString walks a pen across a canvas with those maps and Advance.
 */
#include "mediagen/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>

namespace mediagen {

struct Face::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
};

// A failed init leaves lib null, which makes Open return false.
Face::Face() : impl_(std::make_unique<Impl>()) { FT_Init_FreeType(&impl_->lib); }

Face::~Face() {
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

bool Face::Open(const std::string& path) {
  if (!impl_->lib) return false;
  if (impl_->face) FT_Done_Face(impl_->face);
  impl_->face = nullptr;
  if (FT_New_Face(impl_->lib, path.c_str(), 0, &impl_->face) != 0) {
    impl_->face = nullptr;
    return false;
  }
  return true;
}

bool Face::IsOpen() const { return impl_->face != nullptr; }

void Face::SetPixelSize(int px) { FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(px)); }

int Face::Ascender() const {
  // Size metrics are 26.6 fixed point, hence the division by 64: 2560 becomes 40 pixels.
  return static_cast<int>(std::lround(impl_->face->size->metrics.ascender / 64.0));
}

int Face::Descender() const {
  return static_cast<int>(std::lround(impl_->face->size->metrics.descender / 64.0));
}

bool Face::HasGlyph(char32_t c) const { return FT_Get_Char_Index(impl_->face, c) != 0; }

int Face::Advance(char32_t c) const {
  // A character that fails to load advances by 0.
  if (FT_Load_Char(impl_->face, c, FT_LOAD_DEFAULT) != 0) return 0;
  return static_cast<int>(std::lround(impl_->face->glyph->advance.x / 64.0));
}

std::string Face::FamilyName() const {
  return impl_->face && impl_->face->family_name ? impl_->face->family_name : "";
}

static GlyphMap FromBitmap(const FT_Bitmap& bm, int left, int top) {
  GlyphMap g;
  g.left = left;
  g.top = top;
  g.w = static_cast<int>(bm.width);
  g.h = static_cast<int>(bm.rows);
  g.a.resize(static_cast<std::size_t>(g.w) * g.h);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      g.a[static_cast<std::size_t>(y) * g.w + x] = bm.buffer[y * bm.pitch + x] / 255.0f;
  return g;
}

GlyphMap Face::Render(char32_t c, float border) const {
  FT_Face f = impl_->face;
  // NO_BITMAP forces an outline so the stroker can work; non-outline glyphs yield an empty map.
  if (FT_Load_Char(f, c, FT_LOAD_NO_BITMAP) != 0) return {};
  if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return {};
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(f->glyph, &glyph) != 0) return {};
  if (border > 0) {
    FT_Stroker stroker = nullptr;
    FT_Stroker_New(impl_->lib, &stroker);
    // The radius is in 26.6 units: border 2.5 becomes 160.
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(border * 64), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    // Keeps only the outside half of the stroke and replaces glyph with it.
    FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
    FT_Stroker_Done(stroker);
  }
  GlyphMap out;
  // Replaces glyph with a bitmap glyph, freed below either way; on failure out stays empty.
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
    out = FromBitmap(bg->bitmap, bg->left, bg->top);
  }
  FT_Done_Glyph(glyph);
  if (border > 0) {
    // The outer border leaves a hole where the glyph is; fill it back in.
    GlyphMap fill = Render(c, 0);
    for (int y = 0; y < fill.h; ++y)
      for (int x = 0; x < fill.w; ++x) {
        // Maps the fill's column through both maps' pen offsets and its row through their heights
        // above the baseline.
        int ox = x + fill.left - out.left, oy = out.top - fill.top + y;
        if (ox < 0 || oy < 0 || ox >= out.w || oy >= out.h) continue;
        float& d = out.a[static_cast<std::size_t>(oy) * out.w + ox];
        // Taking the max keeps the higher coverage where stroke and fill overlap.
        d = std::max(d, fill.At(x, y));
      }
  }
  return out;
}

int StringAdvance(const Face& face, const std::u32string& text) {
  int x = 0;
  for (char32_t c : text) x += face.Advance(c);
  return x;
}

void DrawString(Canvas& canvas, const Face& face, float x, float baseline,
                const std::u32string& text, const Rgba& color) {
  // Pen and baseline are rounded once; advances are whole pixels, so no fraction accumulates.
  int pen = static_cast<int>(std::lround(x));
  int base = static_cast<int>(std::lround(baseline));
  for (char32_t c : text) {
    GlyphMap g = face.Render(c);
    for (int y = 0; y < g.h; ++y)
      for (int gx = 0; gx < g.w; ++gx)
        canvas.Blend(pen + g.left + gx, base - g.top + y, color, g.At(gx, y));
    pen += face.Advance(c);
  }
}

}  // namespace mediagen
