/*
 * Builds font packs in memory. FontDescriptionJson turns a Font and its glyph rectangles into
 * compact JSON text. WriteFontPack stores that text and an atlas PNG as the two entries of a 7-Zip
 * archive through libarchive, and the AppendToVector callback collects the archive bytes in the
 * caller's vector. WriteFontPackFile first builds the whole archive in a local buffer and only
 * then opens the file, so a failed archive never creates or touches the file.
 */
#include "font/font_pack.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "font/font_pack_format.h"

namespace plodix {
namespace {

// libarchive write callback: appends each chunk to the vector given as client data and reports the
// full size as written, so the writer never sees a short write.
la_ssize_t AppendToVector(archive*, void* client, const void* data, size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(client);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return static_cast<la_ssize_t>(size);
}

// Writes one regular-file entry with mode 0644; a zero-size entry gets only its header. Fails when
// the header fails or fewer than size bytes are taken. The entry is freed on every path once
// created.
bool WriteEntry(archive* a, const char* name, const void* data, std::size_t size) {
  archive_entry* entry = archive_entry_new();
  if (!entry) return false;
  archive_entry_set_pathname(entry, name);
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, static_cast<la_int64_t>(size));
  bool ok = archive_write_header(a, entry) == ARCHIVE_OK;
  if (ok && size > 0) ok = archive_write_data(a, data, size) == static_cast<la_ssize_t>(size);
  archive_entry_free(entry);
  return ok;
}

}  // namespace

std::string FontDescriptionJson(const Font& f,
                                const std::vector<std::pair<std::string, Char>>& chardata) {
  namespace k = fontpack;
  // ordered_json keeps insertion order, so the text lists members in the order set here and glyphs
  // in chardata's order.
  nlohmann::ordered_json doc;
  doc[k::kName] = f.Name;
  doc[k::kSize] = f.Size;
  doc[k::kShadow] = f.Shadow;
  doc[k::kShadowX] = f.ShadowX;
  doc[k::kShadowY] = f.ShadowY;
  doc[k::kColor] = f.Color;
  doc[k::kShadowColor] = f.ShadowColor;
  doc[k::kBackGroundColor] = f.BackGroundColor;
  doc[k::kFntAlpha] = f.FntAlpha;
  doc[k::kShadowAlpha] = f.ShadowAlpha;
  doc[k::kString] = f.String;
  doc[k::kHeight] = f.Height;
  doc[k::kWidth] = f.Width;
  doc[k::kFlag] = f.Flag;
  doc[k::kMargeUp] = f.MargeUp;
  doc[k::kMargeDown] = f.MargeDown;
  doc[k::kMargeLeft] = f.MargeLeft;
  doc[k::kMargeRight] = f.MargeRight;
  doc[k::kMaxValue] = f.MaxValue;
  nlohmann::ordered_json chars = nlohmann::ordered_json::object();
  // A character repeated in chardata keeps its first position but takes the last rectangle.
  for (const auto& [ch, c] : chardata) {
    chars[ch] = {
        {k::kCharX, c.X}, {k::kCharY, c.Y}, {k::kCharWidth, c.Width}, {k::kCharHeight, c.Height}};
  }
  doc[k::kChardata] = std::move(chars);
  // Invalid UTF-8 in a name is replaced rather than thrown on.
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool WriteFontPack(std::string_view description, const void* atlasPng, std::size_t atlasSize,
                   std::vector<std::uint8_t>* out) {
  if (!out) return false;
  // Cleared so the archive does not follow bytes from an earlier use of out.
  out->clear();
  archive* a = archive_write_new();
  if (!a) return false;
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
            archive_write_open2(a, out, nullptr, AppendToVector, nullptr, nullptr) == ARCHIVE_OK;
  ok = ok && WriteEntry(a, "Font.json", description.data(), description.size());
  ok = ok && WriteEntry(a, "Font.png", atlasPng, atlasSize);
  // The 7-Zip writer puts its header out when the archive is closed.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  // Freed whether or not any step failed, after the close above.
  archive_write_free(a);
  return ok;
}

bool WriteFontPackFile(const std::string& fileName, std::string_view description,
                       const void* atlasPng, std::size_t atlasSize) {
  std::vector<std::uint8_t> bytes;
  if (!WriteFontPack(description, atlasPng, atlasSize, &bytes)) return false;
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked too, because buffered bytes may only fail to reach the disk when the file is
  // closed.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

}  // namespace plodix
