// Font-pack loader. An input that starts with the 7-Zip signature is loaded as
// a whole pack; any other input is split at the PNG signature into a JSON
// description and an atlas, packed, and loaded, so the description reader
// and glyph table builder are reached without the fuzzer having to forge
// archives. A pack that loads is measured, drawn and freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "font/bitmap_font.h"
#include "font/font_pack.h"
#include "platform/fake_platform.h"
#include "scene/scene.h"

namespace {

constexpr std::string_view kSevenZip("7z\xBC\xAF\x27\x1C", 6);
constexpr std::string_view kPng("\x89PNG", 4);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  static FakePlatform* platform = new FakePlatform();
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  ResetScene();
  SpriteLayer* layer = CreateSpriteLayer(0, 0, 100, 100, 0);
  BitmapFont* font = nullptr;
  if (input.substr(0, kSevenZip.size()) == kSevenZip) {
    font = CatchBitmapFont(data, size, layer);
  } else {
    const std::size_t split = std::min(input.find(kPng), input.size());
    std::vector<std::uint8_t> pack;
    const std::string_view atlas = input.substr(split);
    if (WriteFontPack(input.substr(0, split), atlas.data(), atlas.size(), &pack)) {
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
  ResetScene();
  if (!platform->render.textures.empty()) std::abort();  // the atlas leaked
  return 0;
}
