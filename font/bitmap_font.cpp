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
#include <variant>

#include "font/font_pack_format.h"
#include "platform/media_file.h"
#include "platform/rounding.h"
#include "platform/utf8.h"
#include "scene/scene.h"

namespace plodix {
namespace {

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

// The atlas string and the glyph keys in code points; a malformed sequence
// gives U+FFFD for its first byte and decoding goes on with the next.
std::u32string DecodeUtf8(std::string_view s) {
  return DecodeUtf8ToCodePoints(s, Utf8Errors::kOnePerByte);
}

// One JSON value as the description reader sees it.
struct Scalar {
  enum Type { kOther, kInteger, kUnsigned, kFloat, kString } type = kOther;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double real = 0;
  const std::string* text = nullptr;
};

// A number stored into a field of type T. Integers wrap to the field's width
// (a pack written with, say, a negative shadow offset still loads);
// fractions round to the nearest integer, halves to even. Anything else (a
// string, true, null, an array, an object, a number no 64-bit integer holds)
// reads as a missing member: 0.
template <typename T>
void Store(const Scalar& v, T* field) {
  static_assert(std::is_integral_v<T>);
  *field = T{0};
  if (v.type == Scalar::kUnsigned) {
    *field = static_cast<T>(v.unsignedInteger);
  } else if (v.type == Scalar::kInteger) {
    *field = static_cast<T>(v.integer);
  } else if (v.type == Scalar::kFloat) {
    const double r = std::nearbyint(v.real);
    if (r >= -9223372036854775808.0 && r < 9223372036854775808.0) {
      *field = static_cast<T>(static_cast<std::int64_t>(r));
    }
  }
}

void Store(const Scalar& v, std::string* field) {
  if (v.type == Scalar::kString) {
    *field = *v.text;
  } else {
    field->clear();
  }
}

// A glyph rectangle the drawing can use: sizes within the largest texture
// (so no sum of them can overflow), corners within that distance of the
// atlas.
bool GlyphInBounds(const Char& c) {
  return c.Width >= 0 && c.Width <= kMaxGlyphExtent && c.Height >= 0 &&
         c.Height <= kMaxGlyphExtent && c.X >= -kMaxGlyphExtent && c.X <= kMaxGlyphExtent &&
         c.Y >= -kMaxGlyphExtent && c.Y <= kMaxGlyphExtent;
}

// The members of Font and of a glyph record, by name.
struct FontMember {
  const char* name;
  std::variant<std::string Font::*, std::uint8_t Font::*, std::uint16_t Font::*,
               std::int64_t Font::*>
      field;
};
const FontMember kFontMembers[] = {
    {fontpack::kName, &Font::Name},
    {fontpack::kSize, &Font::Size},
    {fontpack::kShadow, &Font::Shadow},
    {fontpack::kShadowX, &Font::ShadowX},
    {fontpack::kShadowY, &Font::ShadowY},
    {fontpack::kColor, &Font::Color},
    {fontpack::kShadowColor, &Font::ShadowColor},
    {fontpack::kBackGroundColor, &Font::BackGroundColor},
    {fontpack::kFntAlpha, &Font::FntAlpha},
    {fontpack::kShadowAlpha, &Font::ShadowAlpha},
    {fontpack::kString, &Font::String},
    {fontpack::kHeight, &Font::Height},
    {fontpack::kWidth, &Font::Width},
    {fontpack::kFlag, &Font::Flag},
    {fontpack::kMargeUp, &Font::MargeUp},
    {fontpack::kMargeDown, &Font::MargeDown},
    {fontpack::kMargeLeft, &Font::MargeLeft},
    {fontpack::kMargeRight, &Font::MargeRight},
    {fontpack::kMaxValue, &Font::MaxValue},
};
struct GlyphMember {
  const char* name;
  std::int64_t Char::*field;
};
const GlyphMember kGlyphMembers[] = {
    {fontpack::kCharX, &Char::X},
    {fontpack::kCharY, &Char::Y},
    {fontpack::kCharWidth, &Char::Width},
    {fontpack::kCharHeight, &Char::Height},
};

// Reads a font description as it is parsed, keeping only what the font
// needs: the members of Font and the glyph records under Chardata. Members
// are matched by exact name; a member of the wrong type reads as missing,
// and when a name comes twice the last one counts. Parsing stops, and the
// description is refused, when values nest deeper than kMaxDescriptionDepth
// or there are more than kMaxDescriptionValues of them, so a hostile
// description costs bounded memory and time.
class DescriptionReader {
 public:
  using json = nlohmann::json;

  Font font;
  // Glyph records by character; characters beyond UTF-16's single units can
  // have no entry in the glyph table and are left out.
  std::map<char32_t, Char> glyphs;

  bool null() { return Value(Scalar{}); }
  bool boolean(bool) { return Value(Scalar{}); }
  bool number_integer(json::number_integer_t n) {
    Scalar v;
    v.type = Scalar::kInteger;
    v.integer = n;
    return Value(v);
  }
  bool number_unsigned(json::number_unsigned_t n) {
    Scalar v;
    v.type = Scalar::kUnsigned;
    v.unsignedInteger = n;
    return Value(v);
  }
  bool number_float(json::number_float_t n, const json::string_t&) {
    Scalar v;
    v.type = Scalar::kFloat;
    v.real = n;
    return Value(v);
  }
  bool string(json::string_t& s) {
    Scalar v;
    v.type = Scalar::kString;
    v.text = &s;
    return Value(v);
  }
  bool binary(json::binary_t&) { return Value(Scalar{}); }
  bool start_object(std::size_t) { return Open(true); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_array() { return Close(); }
  bool key(json::string_t& name) {
    frames_.back().key = name;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  enum class Role { kFont, kChardata, kGlyph, kOther };
  struct Frame {
    Role role = Role::kOther;
    std::string key;  // the member being read (objects only)
    char32_t ch = 0;  // kGlyph: its character
    Char glyph;       // kGlyph: the record so far
  };

  // Counts a value; false once the description has too many.
  bool Count() { return ++values_ <= fontpack::kMaxDescriptionValues; }

  // A value that is not an object or array, or one that is but is read as
  // a whole (an array anywhere, an object where a number was expected).
  bool Value(const Scalar& v) {
    if (!Count() || frames_.empty()) return false;  // the top level is not an object
    Assign(frames_.back(), v);
    return true;
  }

  void Assign(Frame& at, const Scalar& v) {
    if (at.role == Role::kFont) {
      for (const FontMember& m : kFontMembers) {
        if (at.key == m.name) {
          std::visit([&](auto field) { Store(v, &(font.*field)); }, m.field);
          return;
        }
      }
      if (at.key == fontpack::kChardata) glyphs.clear();  // not an object: no glyphs
    } else if (at.role == Role::kGlyph) {
      for (const GlyphMember& m : kGlyphMembers) {
        if (at.key == m.name) Store(v, &(at.glyph.*m.field));
      }
    } else if (at.role == Role::kChardata) {
      // A glyph that is not an object: that character has none.
      if (std::optional<char32_t> ch = GlyphCharacter(at.key)) glyphs.erase(*ch);
    }
  }

  // The character a member name under Chardata stands for.
  static std::optional<char32_t> GlyphCharacter(const std::string& name) {
    const std::u32string key = DecodeUtf8(name);
    if (key.size() != 1 || key[0] > 0xffff) return std::nullopt;
    return key[0];
  }

  bool Open(bool object) {
    if (!Count()) return false;
    if (frames_.size() >= static_cast<std::size_t>(fontpack::kMaxDescriptionDepth)) return false;
    Frame frame;
    if (frames_.empty()) {
      if (!object) return false;  // the top level is not an object
      frame.role = Role::kFont;
    } else {
      Frame& parent = frames_.back();
      const std::optional<char32_t> ch =
          parent.role == Role::kChardata ? GlyphCharacter(parent.key) : std::nullopt;
      if (object && parent.role == Role::kFont && parent.key == fontpack::kChardata) {
        frame.role = Role::kChardata;
        glyphs.clear();  // a later Chardata replaces an earlier one
      } else if (object && ch) {
        frame.role = Role::kGlyph;
        frame.ch = *ch;
      } else {
        Assign(parent, Scalar{});  // read as a whole: the wrong type
      }
    }
    frames_.push_back(std::move(frame));
    return true;
  }

  bool Close() {
    const Frame& frame = frames_.back();
    if (frame.role == Role::kGlyph) {
      if (GlyphInBounds(frame.glyph)) {
        glyphs[frame.ch] = frame.glyph;
      } else {
        glyphs.erase(frame.ch);
      }
    }
    frames_.pop_back();
    return true;
  }

  std::vector<Frame> frames_;
  long long values_ = 0;
};

// Builds the glyph table: every character of String that has a glyph record
// gets it; all others stay zero. Characters outside the table (above
// MaxValue, or beyond UTF-16's single units) are skipped.
void BuildGlyphs(const std::map<char32_t, Char>& glyphMap, BitmapFont* font) {
  const Font& d = font->description;
  font->glyphs.assign(static_cast<std::size_t>(d.MaxValue) + 1, Char{});
  for (char32_t ch : DecodeUtf8(d.String)) {
    if (ch > d.MaxValue) continue;
    auto g = glyphMap.find(ch);
    if (g != glyphMap.end()) font->glyphs[ch] = g->second;
  }
}

BitmapFont* LoadFromArchive(archive* a, SpriteLayer* layer) {
  std::vector<std::uint8_t> buffer;
  if (!ReadNextEntry(a, fontpack::kMaxDescriptionBytes, &buffer)) return nullptr;
  auto font = std::make_unique<BitmapFont>();
  {
    DescriptionReader reader;
    if (!nlohmann::json::sax_parse(buffer.begin(), buffer.end(), &reader)) return nullptr;
    font->description = std::move(reader.font);
    BuildGlyphs(reader.glyphs, font.get());
  }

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

int Round(float value) { return static_cast<int>(RoundHalfEven(value)); }

}  // namespace

BitmapFont* LoadBitmapFont(const std::string& fileName, SpriteLayer* layer) {
  std::vector<std::uint8_t> file;
  if (ReadMediaFile(fileName, fontpack::kMaxPackFileBytes, &file) != FileRead::kOk) {
    return nullptr;
  }
  return CatchBitmapFont(file.data(), file.size(), layer);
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
