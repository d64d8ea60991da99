/*
 * Builds a font pack: each character is measured into a cell, the cells are shelf-packed into a
 * 2048-pixel-wide atlas, and each is drawn as shadow, border, then fill. An ordered JSON
 * description of the style and cell rectangles is stored with the PNG atlas in a 7-Zip archive.
 * PackTextWidth measures through the same MeasureCell as the layout, so its widths match the
 * described cells. Size limits from the pack format are checked on both entries and on the written
 * file; any failure makes WriteFontPack return false.
 */
#include "mediagen/font_pack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <nlohmann/json.hpp>

#include "font/font_pack_format.h"
#include "platform/png_write.h"
#include "platform/utf8.h"

namespace mediagen {

namespace {

// One glyph's rectangle in the atlas and where its pen starts inside it.
struct Cell {
  char32_t c = 0;
  int penX = 0, width = 0;
  GlyphMap fill, border;
  int x = 0, y = 0;
};

Cell MeasureCell(const Face& face, const PackStyle& style, char32_t c) {
  Cell cell;
  cell.c = c;
  cell.fill = face.Render(c);
  if (style.border > 0) cell.border = face.Render(c, style.border);
  const GlyphMap& ink = style.border > 0 ? cell.border : cell.fill;
  int advance = face.Advance(c);
  int pad = static_cast<int>(std::ceil(style.border));
  // The rectangle is the advance wide, grown only where ink (border and
  // shadow included) would otherwise be cut off.
  int inkLeft = ink.w ? ink.left : 0;
  int inkRight = ink.w ? ink.left + ink.w + style.shadowX : 0;
  cell.penX = std::max(0, -inkLeft);
  // Advance 10, pad 2, ink left -1 and width 14, shadowX 3: penX 1, inkRight 16, width max(13, 17)
  // = 17. A zero-advance glyph gets no pad.
  cell.width = std::max(cell.penX + advance + (advance > 0 ? pad : 0), cell.penX + inkRight);
  return cell;
}

int LineHeight(const Face& face, const PackStyle& style) {
  int pad = static_cast<int>(std::ceil(style.border));
  // The descender is negative, so subtracting it adds the depth: ascender 40, descender -10, pad
  // 2, shadowY 3 give 57.
  return face.Ascender() - face.Descender() + 2 * pad + style.shadowY;
}

std::string Utf8(char32_t c) {
  std::string s;
  plodix::AppendUtf8(&s, c);
  return s;
}

std::vector<unsigned char> EncodePng(const Canvas& canvas) {
  const std::vector<std::uint8_t> bytes = canvas.Bytes();
  return plodix::EncodePng(bytes.data(), canvas.w(), canvas.h());
}

// Game colour value: red in bits 0-7, green 8-15, blue 16-23.
std::int64_t GameColour(const Rgba& c) {
  auto q = [](float v) { return static_cast<std::int64_t>(std::lround(Clamp01(v) * 255)); };
  // r 1, g 0.5, b 0 gives 255 | 128 << 8 = 33023.
  return q(c.r) | (q(c.g) << 8) | (q(c.b) << 16);
}

}  // namespace

std::u32string PackCharacters(const Face& face) {
  std::u32string s;
  (void)face;
  for (char32_t c = 32; c < 127; ++c) s += c;
  return s;
}

int PackTextWidth(const Face& face, const PackStyle& style, const std::u32string& text) {
  int w = 0;
  // Sums cell widths, not advances, so pads, shadow and ink overhang count exactly as in the
  // description's character rectangles.
  for (char32_t c : text) w += MeasureCell(face, style, c).width;
  return w;
}

bool WriteFontPack(const std::string& path, const Face& face, int pixelSize,
                   const std::string& name, const PackStyle& style) {
  const std::u32string chars = PackCharacters(face);
  const int height = LineHeight(face, style);
  const int pad = static_cast<int>(std::ceil(style.border));
  // The baseline sits pad plus ascender below each cell's top, matching the band LineHeight
  // reserves.
  const int baseline = pad + face.Ascender();
  const int gap = 4;  // keeps neighbours out of linear filtering at small scales

  std::vector<Cell> cells;
  for (char32_t c : chars) cells.push_back(MeasureCell(face, style, c));

  // Shelf packing into rows of a fixed width.
  const int atlasW = 2048;
  int x = gap, y = gap, maxW = 0;
  for (Cell& cell : cells) {
    // A cell that would pass the right edge, counting its trailing gap, starts a new shelf one
    // line height plus gap lower; every shelf has the same height.
    if (x + cell.width + gap > atlasW) {
      x = gap;
      y += height + gap;
    }
    cell.x = x;
    cell.y = y;
    x += cell.width + gap;
    maxW = std::max(maxW, cell.width);
  }
  int atlasH = y + height + gap;
  // Rounded up to a multiple of 4: a last shelf ending at 65 gives 68.
  atlasH = (atlasH + 3) / 4 * 4;

  Canvas atlas(atlasW, atlasH);
  for (const Cell& cell : cells) {
    int ox = cell.x + cell.penX, oy = cell.y + baseline;
    const GlyphMap& ink = style.border > 0 ? cell.border : cell.fill;
    // Clips every layer to the cell rectangle so blur and shadow never spill into the gaps or
    // neighbouring cells.
    auto inside = [&](int px, int py) {
      return px >= cell.x && py >= cell.y && px < cell.x + cell.width && py < cell.y + height;
    };
    if (style.shadowX || style.shadowY) {
      // Soft shadow: the inked shape blurred a little and offset.
      for (int py = -1; py <= ink.h; ++py)
        for (int px = -1; px <= ink.w; ++px) {
          float sum = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum += ink.At(px + dx, py + dy);
          int tx = ox + ink.left + px + style.shadowX, ty = oy - ink.top + py + style.shadowY;
          if (inside(tx, ty)) atlas.Blend(tx, ty, style.shadowColor, sum / 9.0f);
        }
    }
    // Drawn after the shadow and before the fill so each later layer composites over the earlier
    // ones.
    if (style.border > 0) {
      for (int py = 0; py < ink.h; ++py)
        for (int px = 0; px < ink.w; ++px) {
          int tx = ox + ink.left + px, ty = oy - ink.top + py;
          if (inside(tx, ty)) atlas.Blend(tx, ty, style.borderColor, ink.At(px, py));
        }
    }
    for (int py = 0; py < cell.fill.h; ++py)
      for (int px = 0; px < cell.fill.w; ++px) {
        int tx = ox + cell.fill.left + px, ty = oy - cell.fill.top + py;
        // Gradient position is the row within the cell over the line height, so the cell's top row
        // uses fillTop.
        float t = Clamp01(static_cast<float>(ty - cell.y) / height);
        if (inside(tx, ty))
          atlas.Blend(tx, ty, Mix(style.fillTop, style.fillBottom, t), cell.fill.At(px, py));
      }
  }

  namespace k = plodix::fontpack;
  // ordered_json keeps keys in insertion order, so the description text is the same on every run.
  nlohmann::ordered_json desc;
  desc[k::kName] = name;
  desc[k::kSize] = pixelSize;
  desc[k::kShadow] = (style.shadowX || style.shadowY) ? 1 : 0;
  desc[k::kShadowX] = style.shadowX;
  desc[k::kShadowY] = style.shadowY;
  // Only fillTop goes into the colour field; fillBottom lives only in the atlas pixels.
  desc[k::kColor] = GameColour(style.fillTop);
  desc[k::kShadowColor] = GameColour(style.shadowColor);
  desc[k::kBackGroundColor] = 0;
  desc[k::kFntAlpha] = 255;
  // A shadow alpha of 0.65 gives lround(165.75) = 166.
  desc[k::kShadowAlpha] = static_cast<int>(std::lround(style.shadowColor.a * 255));
  std::string all;
  char32_t maxValue = 0;
  for (char32_t c : chars) {
    all += Utf8(c);
    maxValue = std::max(maxValue, c);
  }
  desc[k::kString] = all;
  desc[k::kHeight] = height;
  desc[k::kWidth] = maxW;
  desc[k::kFlag] = 0;
  desc[k::kMargeUp] = pad;
  // Bottom and right margins also include the shadow offset, matching how LineHeight and
  // MeasureCell grew the cell on those sides.
  desc[k::kMargeDown] = pad + style.shadowY;
  desc[k::kMargeLeft] = pad;
  desc[k::kMargeRight] = pad + style.shadowX;
  desc[k::kMaxValue] = static_cast<int>(maxValue);
  nlohmann::ordered_json chardata = nlohmann::ordered_json::object();
  // Keys are each character's UTF-8 text; every rectangle has the line height.
  for (const Cell& cell : cells)
    chardata[Utf8(cell.c)] = {
        {k::kCharX, cell.x}, {k::kCharY, cell.y}, {k::kCharWidth, cell.width}, {k::kCharHeight, height}};
  desc[k::kChardata] = chardata;

  std::string text = desc.dump(1, '\t');
  std::vector<ArchiveEntry> entries(k::kEntryCount);
  entries[k::kDescriptionEntry].name = name + ".json";
  entries[k::kDescriptionEntry].data.assign(text.begin(), text.end());
  entries[k::kAtlasEntry].name = name + ".png";
  entries[k::kAtlasEntry].data = EncodePng(atlas);
  // An empty result counts as a failed PNG encode.
  if (entries[k::kAtlasEntry].data.empty()) return false;
  // A pack the game would refuse is a failed build, not a font that silently
  // goes missing at start-up.
  if (static_cast<long long>(text.size()) > k::kMaxDescriptionBytes ||
      static_cast<long long>(entries[k::kAtlasEntry].data.size()) > k::kMaxAtlasBytes) {
    std::fprintf(stderr, "mediagen: %s is larger than a font pack may be\n", path.c_str());
    return false;
  }
  // The atlas is already deflated: LZMA would gain little and cost the game
  // most of a font pack's loading time, so entries are stored.
  if (!Write7z(path, entries)) return false;
  std::error_code ec;
  // Checked after writing because the archive's overhead is only known once the file exists.
  const auto packBytes = std::filesystem::file_size(path, ec);
  if (ec || static_cast<long long>(packBytes) > k::kMaxPackFileBytes) {
    std::fprintf(stderr, "mediagen: %s is larger than a font pack may be\n", path.c_str());
    return false;
  }
  return true;
}

bool Write7z(const std::string& path, const std::vector<ArchiveEntry>& entries,
             const char* compression) {
  archive* a = archive_write_new();
  if (!a) return false;
  // Each step runs only if the previous one succeeded; the format and its compression option are
  // set before the file is opened.
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
            archive_write_set_format_option(a, "7zip", "compression", compression) == ARCHIVE_OK &&
            archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  // Stops at the first entry whose header or data write fails; a short data write counts as
  // failure.
  for (std::size_t i = 0; ok && i < entries.size(); ++i) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, entries[i].name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(entries[i].data.size()));
    ok = archive_write_header(a, e) == ARCHIVE_OK &&
         archive_write_data(a, entries[i].data.data(), entries[i].data.size()) ==
             static_cast<la_ssize_t>(entries[i].data.size());
    archive_entry_free(e);
  }
  // Close is attempted even after a failure, a failed close also fails the call, and free follows
  // in every case.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

}  // namespace mediagen
