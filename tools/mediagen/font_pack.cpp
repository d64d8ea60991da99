#include "mediagen/font_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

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
  cell.width = std::max(cell.penX + advance + (advance > 0 ? pad : 0), cell.penX + inkRight);
  return cell;
}

int LineHeight(const Face& face, const PackStyle& style) {
  int pad = static_cast<int>(std::ceil(style.border));
  return face.Ascender() - face.Descender() + 2 * pad + style.shadowY;
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

void PngToMemory(png_structp png, png_bytep data, png_size_t len) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + len);
}

std::vector<unsigned char> EncodePng(const Canvas& canvas) {
  std::vector<unsigned char> out;
  std::vector<std::uint8_t> bytes = canvas.Bytes();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngToMemory, nullptr);
  // Filters that are cheap to undo (the game decodes the atlases at start-up).
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(png, info, canvas.w(), canvas.h(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < canvas.h(); ++y)
    png_write_row(png, bytes.data() + static_cast<std::size_t>(y) * canvas.w() * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Game colour value: red in bits 0-7, green 8-15, blue 16-23.
std::int64_t GameColour(const Rgba& c) {
  auto q = [](float v) { return static_cast<std::int64_t>(std::lround(Clamp01(v) * 255)); };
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
  for (char32_t c : text) w += MeasureCell(face, style, c).width;
  return w;
}

bool WriteFontPack(const std::string& path, const Face& face, int pixelSize,
                   const std::string& name, const PackStyle& style) {
  const std::u32string chars = PackCharacters(face);
  const int height = LineHeight(face, style);
  const int pad = static_cast<int>(std::ceil(style.border));
  const int baseline = pad + face.Ascender();
  const int gap = 4;  // keeps neighbours out of linear filtering at small scales

  std::vector<Cell> cells;
  for (char32_t c : chars) cells.push_back(MeasureCell(face, style, c));

  // Shelf packing into rows of a fixed width.
  const int atlasW = 2048;
  int x = gap, y = gap, maxW = 0;
  for (Cell& cell : cells) {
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
  atlasH = (atlasH + 3) / 4 * 4;

  Canvas atlas(atlasW, atlasH);
  for (const Cell& cell : cells) {
    int ox = cell.x + cell.penX, oy = cell.y + baseline;
    const GlyphMap& ink = style.border > 0 ? cell.border : cell.fill;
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
        float t = Clamp01(static_cast<float>(ty - cell.y) / height);
        if (inside(tx, ty))
          atlas.Blend(tx, ty, Mix(style.fillTop, style.fillBottom, t), cell.fill.At(px, py));
      }
  }

  nlohmann::ordered_json desc;
  desc["Name"] = name;
  desc["Size"] = pixelSize;
  desc["Shadow"] = (style.shadowX || style.shadowY) ? 1 : 0;
  desc["ShadowX"] = style.shadowX;
  desc["ShadowY"] = style.shadowY;
  desc["Color"] = GameColour(style.fillTop);
  desc["ShadowColor"] = GameColour(style.shadowColor);
  desc["BackGroundColor"] = 0;
  desc["FntAlpha"] = 255;
  desc["ShadowAlpha"] = static_cast<int>(std::lround(style.shadowColor.a * 255));
  std::string all;
  char32_t maxValue = 0;
  for (char32_t c : chars) {
    all += Utf8(c);
    maxValue = std::max(maxValue, c);
  }
  desc["String"] = all;
  desc["Height"] = height;
  desc["Width"] = maxW;
  desc["Flag"] = 0;
  desc["MargeUp"] = pad;
  desc["MargeDown"] = pad + style.shadowY;
  desc["MargeLeft"] = pad;
  desc["MargeRight"] = pad + style.shadowX;
  desc["MaxValue"] = static_cast<int>(maxValue);
  nlohmann::ordered_json chardata = nlohmann::ordered_json::object();
  for (const Cell& cell : cells)
    chardata[Utf8(cell.c)] = {
        {"X", cell.x}, {"Y", cell.y}, {"Width", cell.width}, {"Height", height}};
  desc["Chardata"] = chardata;

  std::string text = desc.dump(1, '\t');
  std::vector<ArchiveEntry> entries(2);
  entries[0].name = name + ".json";
  entries[0].data.assign(text.begin(), text.end());
  entries[1].name = name + ".png";
  entries[1].data = EncodePng(atlas);
  if (entries[1].data.empty()) return false;
  // The atlas is already deflated: LZMA would gain little and cost the game
  // most of a font pack's loading time, so entries are stored.
  return Write7z(path, entries);
}

bool Write7z(const std::string& path, const std::vector<ArchiveEntry>& entries,
             const char* compression) {
  archive* a = archive_write_new();
  if (!a) return false;
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
            archive_write_set_format_option(a, "7zip", "compression", compression) == ARCHIVE_OK &&
            archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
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
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

}  // namespace mediagen
