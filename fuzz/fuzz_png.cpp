// PNG texture loader: any bytes either give a texture of the image's size
// holding its pixels, or 0; never a crash, a leak or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/fake_platform.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  static FakePlatform* platform = new FakePlatform();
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
  return 0;
}
