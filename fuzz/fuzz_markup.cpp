// Markup layout: the fuzz input is markup laid out into a text object, then
// drawn for a few frames. The first byte picks the box, the alignment and
// the scale; the rest is the markup, and each newline in it starts a new
// AddTextObjectLine call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state.h"
#include "font/bitmap_font.h"
#include "font/font_pack.h"
#include "font/text_object.h"
#include "support/fake_platform.h"
#include "platform/png_write.h"
#include "scene/scene.h"

namespace {

using namespace plodix;

// A font pack with a 64 x 64 atlas and a glyph for every printable ASCII
// character and a few others, 6 to 12 pixels wide and 16 high.
std::vector<std::uint8_t> MakeFontPack() {
  std::vector<std::uint8_t> rgba(64 * 64 * 4, 255);
  const std::vector<std::uint8_t> png = EncodePng(rgba.data(), 64, 64);
  if (png.empty()) return {};
  Font f;
  f.Name = "Fuzz";
  f.Height = 16;
  f.MaxValue = 255;
  std::vector<std::pair<std::string, Char>> chars;
  for (int c = 32; c < 127; ++c) {
    f.String.push_back(static_cast<char>(c));
    chars.push_back({std::string(1, static_cast<char>(c)),
                     Char{(c % 8) * 8, ((c / 8) % 8) * 8, 6 + c % 7, 16}});
  }
  f.String += "\xC3\xA9";  // U+00E9
  chars.push_back({"\xC3\xA9", Char{0, 0, 8, 16}});
  std::vector<std::uint8_t> pack;
  if (!WriteFontPack(FontDescriptionJson(f, chars), png.data(), png.size(), &pack)) return {};
  return pack;
}

constexpr float kScales[] = {1.0f, 0.5f, 1.5f, 2.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FakePlatform* platform = [] {
    auto* p = new FakePlatform();
    p->render.keepCalls = false;  // draw calls are only counted, never kept
    return p;
  }();
  static const std::vector<std::uint8_t> pack = MakeFontPack();
  (void)platform;
  if (size == 0) return 0;

  const std::uint8_t shape = data[0];
  const int width = 40 + (shape & 7) * 80;          // 40 .. 600
  const int height = 16 + ((shape >> 3) & 3) * 60;  // 16 .. 196
  const int alignment = (shape >> 5) & 3;
  const float scale = kScales[(shape >> 6) & 3];
  std::string_view markup(reinterpret_cast<const char*>(data + 1), size - 1);

  ResetAllState();
  BitmapFont* font =
      CatchBitmapFont(pack.data(), pack.size(), CreateSpriteLayer(0, 0, 100, 100, 0));
  if (!font) std::abort();
  TextObject* obj = CreateTextObject(100, 50, width, height, alignment);
  while (!markup.empty()) {
    const std::size_t nl = markup.find('\n');
    if (nl == std::string_view::npos) {
      AddTextObjectText(obj, font, markup, scale, 200, 0x3366FF);
      break;
    }
    AddTextObjectLine(obj, font, markup.substr(0, nl), scale, 0, -1);
    markup.remove_prefix(nl + 1);
  }
  for (const TextRun& run : obj->runs) {
    if (run.font != font || run.text.empty() || run.y < 0 || run.glyphHeight < 0) std::abort();
  }
  for (int frame = 0; frame < 3; ++frame) {
    DrawTextObject(obj);
    RenderScene();
  }
  FreeTextObject(obj);
  FreeBitmapFont(font);
  return 0;
}
