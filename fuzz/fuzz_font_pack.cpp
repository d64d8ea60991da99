// Font-pack loader. An input that starts with the 7-Zip signature is loaded as
// a whole pack; any other input is split at the PNG signature into a JSON
// description and an atlas, packed, and loaded, so the description reader
// and glyph table builder are reached without the fuzzer having to forge
// archives. A pack that loads is measured, drawn and freed.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state.h"
#include "font/bitmap_font.h"
#include "support/fake_platform.h"
#include "scene/scene.h"

namespace {

constexpr std::string_view kSevenZip("7z\xBC\xAF\x27\x1C", 6);
constexpr std::string_view kPng("\x89PNG", 4);

la_ssize_t Append(archive*, void* client, const void* data, size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(client);
  out->insert(out->end(), static_cast<const std::uint8_t*>(data),
              static_cast<const std::uint8_t*>(data) + size);
  return static_cast<la_ssize_t>(size);
}

// The two entries as a 7-Zip archive without compression: the game's packs
// are compressed, but the compressor's setup would cost most of each run.
bool StoredPack(std::string_view description, std::string_view atlas,
                std::vector<std::uint8_t>* out) {
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_7zip(a) == ARCHIVE_OK &&
            archive_write_set_format_option(a, "7zip", "compression", "store") == ARCHIVE_OK &&
            archive_write_open2(a, out, nullptr, Append, nullptr, nullptr) == ARCHIVE_OK;
  const std::pair<const char*, std::string_view> entries[] = {{"Font.json", description},
                                                              {"Font.png", atlas}};
  for (const auto& [name, entry] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name);
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(entry.size()));
    ok = ok && archive_write_header(a, e) == ARCHIVE_OK;
    if (ok && !entry.empty()) {
      ok = archive_write_data(a, entry.data(), entry.size()) ==
           static_cast<la_ssize_t>(entry.size());
    }
    archive_entry_free(e);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  static FakePlatform* platform = [] {
    auto* p = new FakePlatform();
    p->render.keepCalls = false;  // draw calls are only counted, never kept
    return p;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  ResetAllState();
  SpriteLayer* layer = CreateSpriteLayer(0, 0, 100, 100, 0);
  BitmapFont* font = nullptr;
  if (input.substr(0, kSevenZip.size()) == kSevenZip) {
    font = CatchBitmapFont(data, size, layer);
  } else {
    const std::size_t split = std::min(input.find(kPng), input.size());
    std::vector<std::uint8_t> pack;
    if (StoredPack(input.substr(0, split), input.substr(split), &pack)) {
      font = CatchBitmapFont(pack.data(), pack.size(), layer);
    }
  }
  if (font) {
    if (font->glyphs.size() != static_cast<std::size_t>(font->description.MaxValue) + 1) {
      std::abort();
    }
    std::u16string all;
    for (std::size_t c = 0; c < font->glyphs.size() && c < 512; ++c) {
      all.push_back(static_cast<char16_t>(c));
    }
    all += u"\nAb\xFFFD\xD800";
    TextWidth(font, all, 1.5f);
    TextHeight(font, all, 0.5f);
    DrawText(font, 10, 20, all, 2.0f, 128, 0x00FF00, 45, 0.0f);
    RenderScene();
    FreeBitmapFont(font);
  }
  ResetAllState();
  if (!platform->render.textures.empty()) std::abort();  // the atlas leaked
  return 0;
}
