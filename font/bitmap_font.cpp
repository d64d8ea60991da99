#include "font/bitmap_font.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "font/font_pack_format.h"
#include "scene/scene.h"

namespace plodix {
namespace {

using nlohmann::json;

// Glyph rectangles beyond the largest texture are treated as damaged.
constexpr std::int64_t kMaxGlyphExtent = 16384;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

ArchivePtr NewReader() {
  ArchivePtr a(archive_read_new());
  if (!a) return a;
  archive_read_support_format_7zip(a.get());
  archive_read_support_filter_all(a.get());
  return a;
}

// Reads the next entry whole into out, refusing entries above maxBytes
// (claimed or actual) before allocating for them.
bool ReadNextEntry(archive* a, long long maxBytes, std::vector<std::uint8_t>* out) {
  archive_entry* entry = nullptr;
  if (archive_read_next_header(a, &entry) != ARCHIVE_OK) return false;
  out->clear();
  if (archive_entry_size_is_set(entry)) {
    const la_int64_t claimed = archive_entry_size(entry);
    if (claimed < 0 || claimed > maxBytes) return false;
    out->reserve(static_cast<std::size_t>(claimed));
  }
  std::uint8_t chunk[16384];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    if (static_cast<long long>(out->size()) + n > maxBytes) return false;
    out->insert(out->end(), chunk, chunk + n);
  }
}

// A numeric member stored into a field of type T. Missing: leaves the field
// as it is and succeeds. Not a number, or a number no 64-bit integer holds
// (NaN, 1e300): fails. Other values are kept as the field's type holds them:
// fractions are cut off and integers wrap to the field's width, so a pack
// written with, say, a negative shadow offset still loads.
template <typename T>
bool ReadNumber(const json& object, const char* name, T* field) {
  static_assert(std::is_integral_v<T>);
  auto it = object.find(name);
  if (it == object.end()) return true;
  const json& value = *it;
  if (value.is_number_unsigned()) {
    *field = static_cast<T>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    *field = static_cast<T>(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    *field = static_cast<T>(static_cast<std::int64_t>(d));
  } else {
    return false;
  }
  return true;
}

bool ReadString(const json& object, const char* name, std::string* field) {
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  *field = it->get<std::string>();
  return true;
}

bool ReadDescription(const json& doc, Font* f) {
  namespace k = fontpack;
  return ReadString(doc, k::kName, &f->Name) && ReadNumber(doc, k::kSize, &f->Size) &&
         ReadNumber(doc, k::kShadow, &f->Shadow) && ReadNumber(doc, k::kShadowX, &f->ShadowX) &&
         ReadNumber(doc, k::kShadowY, &f->ShadowY) && ReadNumber(doc, k::kColor, &f->Color) &&
         ReadNumber(doc, k::kShadowColor, &f->ShadowColor) &&
         ReadNumber(doc, k::kBackGroundColor, &f->BackGroundColor) &&
         ReadNumber(doc, k::kFntAlpha, &f->FntAlpha) &&
         ReadNumber(doc, k::kShadowAlpha, &f->ShadowAlpha) &&
         ReadString(doc, k::kString, &f->String) && ReadNumber(doc, k::kHeight, &f->Height) &&
         ReadNumber(doc, k::kWidth, &f->Width) && ReadNumber(doc, k::kFlag, &f->Flag) &&
         ReadNumber(doc, k::kMargeUp, &f->MargeUp) &&
         ReadNumber(doc, k::kMargeDown, &f->MargeDown) &&
         ReadNumber(doc, k::kMargeLeft, &f->MargeLeft) &&
         ReadNumber(doc, k::kMargeRight, &f->MargeRight) &&
         ReadNumber(doc, k::kMaxValue, &f->MaxValue);
}

// A glyph record; nullopt when it is not an object, a member has the wrong
// type, or the rectangle is negative or larger than any texture.
std::optional<Char> ReadChar(const json& value) {
  namespace k = fontpack;
  if (!value.is_object()) return std::nullopt;
  Char c;
  if (!ReadNumber(value, k::kCharX, &c.X) || !ReadNumber(value, k::kCharY, &c.Y) ||
      !ReadNumber(value, k::kCharWidth, &c.Width) ||
      !ReadNumber(value, k::kCharHeight, &c.Height)) {
    return std::nullopt;
  }
  for (std::int64_t n : {c.X, c.Y, c.Width, c.Height}) {
    if (n < 0 || n > kMaxGlyphExtent) return std::nullopt;
  }
  return c;
}

// Decodes UTF-8 into code points; a malformed sequence gives U+FFFD for its
// first byte and decoding goes on with the next.
std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1f) : len == 3 ? (b0 & 0x0f) : (b0 & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b >> 6) != 2) ok = false;
      cp = (cp << 6) | (b & 0x3f);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) ok = false;
    if (!ok) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Builds the glyph table: every character of String that has a glyph record
// under Chardata gets it; all others stay zero. Characters outside the table
// (above MaxValue, or beyond UTF-16's single units) are skipped.
void BuildGlyphs(const json& doc, BitmapFont* font) {
  const Font& d = font->description;
  font->glyphs.assign(static_cast<std::size_t>(d.MaxValue) + 1, Char{});
  auto chardata = doc.find(fontpack::kChardata);
  if (chardata == doc.end() || !chardata->is_object()) return;
  std::map<char32_t, Char> glyphMap;
  for (auto it = chardata->begin(); it != chardata->end(); ++it) {
    const std::vector<char32_t> key = DecodeUtf8(it.key());
    if (key.size() != 1) continue;
    if (std::optional<Char> c = ReadChar(it.value())) glyphMap[key[0]] = *c;
  }
  for (char32_t ch : DecodeUtf8(d.String)) {
    if (ch > d.MaxValue) continue;
    auto g = glyphMap.find(ch);
    if (g != glyphMap.end()) font->glyphs[ch] = g->second;
  }
}

BitmapFont* LoadFromArchive(archive* a, SpriteLayer* layer) {
  std::vector<std::uint8_t> buffer;
  if (!ReadNextEntry(a, fontpack::kMaxDescriptionBytes, &buffer)) return nullptr;
  json doc = json::parse(buffer.begin(), buffer.end(), nullptr, false);
  if (!doc.is_object()) return nullptr;

  auto font = std::make_unique<BitmapFont>();
  if (!ReadDescription(doc, &font->description)) return nullptr;
  BuildGlyphs(doc, font.get());
  doc = json();

  if (!ReadNextEntry(a, fontpack::kMaxAtlasBytes, &buffer)) return nullptr;
  font->atlasTexture = CatchTextureImage(buffer.data(), buffer.size());
  if (!font->atlasTexture) return nullptr;
  font->atlasSheet = CreateSpriteSheet(layer, font->atlasTexture, 3, 2, 1);
  font->glyphQuad = CreateSprite(1, 1, font->atlasSheet);
  if (!font->glyphQuad) {
    FreeSpriteSheet(font->atlasSheet);
    FreeTextureImage(font->atlasTexture);
    return nullptr;
  }
  return font.release();
}

int Round(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

BitmapFont* LoadBitmapFont(const std::string& fileName, SpriteLayer* layer) {
  ArchivePtr a = NewReader();
  if (!a || archive_read_open_filename(a.get(), fileName.c_str(), 65536) != ARCHIVE_OK) {
    return nullptr;
  }
  return LoadFromArchive(a.get(), layer);
}

BitmapFont* CatchBitmapFont(const void* data, std::size_t size, SpriteLayer* layer) {
  if (!data || size == 0) return nullptr;
  ArchivePtr a = NewReader();
  if (!a || archive_read_open_memory(a.get(), data, size) != ARCHIVE_OK) return nullptr;
  return LoadFromArchive(a.get(), layer);
}

int FreeBitmapFont(BitmapFont* font) {
  if (!font) return 0;
  FreeSprite(font->glyphQuad);
  FreeSpriteSheet(font->atlasSheet);
  FreeTextureImage(font->atlasTexture);
  delete font;
  return 0;
}

const Char& GlyphOf(const BitmapFont* font, char16_t ch) {
  static const Char kEmpty;
  if (!font || ch >= font->glyphs.size()) return kEmpty;
  return font->glyphs[ch];
}

int DrawText(BitmapFont* font, int x, int y, std::u16string_view text, float scale, int alpha,
             std::int64_t color, int angle, float heightScale) {
  if (!font || !font->glyphQuad) return 0;
  const float hs = heightScale == 0.0f ? scale : heightScale;
  const float lineHeight = static_cast<float>(font->description.Height);
  SpriteQuad* quad = font->glyphQuad;
  int px = 0;
  int py = y;
  for (char16_t ch : text) {
    if (ch == u'\n') {
      px = 0;
      py = Round(lineHeight * scale + static_cast<float>(py));
      continue;
    }
    const Char& g = GlyphOf(font, ch);
    const float w = static_cast<float>(g.Width), h = static_cast<float>(g.Height);
    ClipSprite(quad, static_cast<float>(g.X), static_cast<float>(g.Y), w, h);
    ZoomSprite(quad, Round(w * scale), Round(h * hs));
    RotateSprite(quad, angle);
    DisplaySprite(quad, x + px, py, alpha, color);
    px = Round(w * scale + static_cast<float>(px));
  }
  return 0;
}

int TextWidth(const BitmapFont* font, std::u16string_view text, float scale) {
  if (!font) return 0;
  int lineWidth = 0, widest = 0;
  for (char16_t ch : text) {
    if (ch == u'\n') {
      widest = std::max(widest, lineWidth);
      lineWidth = 0;
    } else {
      lineWidth = Round(static_cast<float>(GlyphOf(font, ch).Width) * scale +
                        static_cast<float>(lineWidth));
    }
  }
  return std::max(widest, lineWidth);
}

int TextHeight(const BitmapFont* font, std::u16string_view text, float scale) {
  if (!font) return 0;
  std::int64_t lines = 1;
  for (char16_t ch : text) lines += ch == u'\n';
  return Round(static_cast<float>(font->description.Height * lines) * scale);
}

}  // namespace plodix
