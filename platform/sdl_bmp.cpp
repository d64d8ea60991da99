/*
 * Reads a BMP's size from its header alone and decodes whole BMP files to packed RGBA8 through
 * SDL. BmpSize lets a caller learn the pixel count before decoding. DecodeBmp converts whatever
 * SDL loads to RGBA32 and copies it row by row, which drops the surface's row padding.
 */
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/bmp_image.h"

namespace plodix {

bool BmpSize(const std::uint8_t* data, std::size_t size, int* w, int* h) {
  // 26 bytes cover the 14-byte file header and the header-size and dimension fields at offsets 14
  // to 25 read below.
  if (!data || size < 26 || data[0] != 'B' || data[1] != 'M') return false;
  // Reads a little-endian 32-bit value at byte offset `at` and reinterprets it as signed.
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                     std::uint32_t{data[at + 2]} << 16 |
                                     std::uint32_t{data[at + 3]} << 24);
  };
  const std::int32_t headerSize = le32(14);
  std::int64_t width = 0, height = 0;
  if (headerSize == 12) {  // the old core header: 16-bit sizes
    width = data[18] | data[19] << 8;
    height = data[20] | data[21] << 8;
  } else if (headerSize >= 40) {  // the info header and its later versions
    width = le32(18);
    // A negative height marks a top-down image, so only its magnitude is the size.
    height = std::llabs(static_cast<std::int64_t>(le32(22)));
  } else {
    return false;
  }
  if (width > 0x7fffffff || height > 0x7fffffff) return false;
  *w = static_cast<int>(width);
  *h = static_cast<int>(height);
  return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, int* w, int* h,
               std::vector<std::uint8_t>* rgba) {
  // SDL_RWFromConstMem takes an int size, so larger buffers are refused here.
  if (!data || size == 0 || size > 0x7fffffff) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
  if (!loaded) return false;
  // RGBA32 puts the bytes R, G, B, A in memory on either endianness, the layout CreateTexture
  // expects.
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!surface) return false;
  bool ok = surface->w > 0 && surface->h > 0 && SDL_LockSurface(surface) == 0;
  if (ok) {
    // pitch may be larger than w * 4, so each row is copied on its own.
    const std::size_t row = static_cast<std::size_t>(surface->w) * 4;
    rgba->resize(row * static_cast<std::size_t>(surface->h));
    const auto* pixels = static_cast<const std::uint8_t*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
      std::memcpy(rgba->data() + row * y, pixels + static_cast<std::size_t>(surface->pitch) * y,
                  row);
    }
    SDL_UnlockSurface(surface);
    *w = surface->w;
    *h = surface->h;
  }
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace plodix
