// PNG texture loader: any bytes either give a texture of the image's size
// holding its pixels, or 0; never a crash, a leak or an unbounded allocation.
// Each input is decoded twice: as it is, and with the checksums of its chunks
// made right, so mutated chunks reach the image decoder instead of stopping
// at the checksum test.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/fake_platform.h"
#include "scene/scene.h"

namespace {

std::uint32_t Big32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void FixChunkChecksums(std::vector<std::uint8_t>* png) {
  std::size_t at = 8;  // after the signature
  while (at + 12 <= png->size()) {
    const std::uint32_t length = Big32(png->data() + at);
    if (length > png->size() - at - 12) break;
    const uLong crc = crc32(0L, png->data() + at + 4, static_cast<uInt>(length + 4));
    std::uint8_t* out = png->data() + at + 8 + length;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

void Decode(plodix::FakePlatform* platform, const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  const TextureId texture = CatchTextureImage(data, size);
  if (texture) {
    const auto& tex = platform->render.textures.at(texture);
    if (tex.w <= 0 || tex.h <= 0 || tex.w > 16384 || tex.h > 16384 ||
        tex.rgba.size() != static_cast<std::size_t>(tex.w) * tex.h * 4) {
      std::abort();
    }
    FreeTextureImage(texture);
  }
  if (!platform->render.textures.empty()) std::abort();  // a texture leaked
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plodix::FakePlatform* platform = new plodix::FakePlatform();
  Decode(platform, data, size);
  std::vector<std::uint8_t> fixed(data, data + size);
  FixChunkChecksums(&fixed);
  Decode(platform, fixed.data(), fixed.size());
  return 0;
}
