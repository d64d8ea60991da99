/*
 * Encodes packed 8-bit RGB or RGBA pixels into a PNG held in memory, and writes that buffer to a
 * file. EncodePng sends libpng's output through AppendBytes into a local vector. WritePngFile
 * encodes first, so a failed encode never opens or truncates the file. It then opens, writes and
 * closes the file, and reports the first failure as text.
 */
#include "platform/png_write.h"

#include "platform/files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plodix {

namespace {

// The libpng write callback. Its io pointer is the output vector given to png_set_write_fn below.
void AppendBytes(png_structp png, png_bytep data, png_size_t len) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + len);
}

// The output goes to memory, so there is nothing to flush.
void NoFlush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng(const std::uint8_t* pixels, int w, int h, int channels) {
  if (!pixels || w <= 0 || h <= 0 || (channels != 3 && channels != 4)) return {};
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by a longjmp back to this setjmp, which then returns nonzero. Both
  // structs are destroyed and the result is empty. A failed struct creation takes the same path.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Bytes per row. For example, w 640 with 4 channels gives 2560. The product is computed in
  // size_t so that large images cannot overflow int.
  const std::size_t stride = static_cast<std::size_t>(w) * static_cast<std::size_t>(channels);
  for (int y = 0; y < h; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool WritePngFile(const std::string& path, const std::uint8_t* pixels, int w, int h,
                  int channels, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const std::vector<std::uint8_t> png = EncodePng(pixels, w, h, channels);
  if (png.empty()) return fail("the image could not be encoded");
  std::FILE* f = OpenFileUtf8(path, "wb");
  if (!f) return fail(path + ": " + std::strerror(errno));
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // errno is saved before fclose, which may change it. A failed write reports its own errno;
  // otherwise fclose's errno is reported.
  const int writeErrno = errno;
  if (std::fclose(f) != 0 || !written) {
    return fail(path + ": " + std::strerror(written ? errno : writeErrno));
  }
  return true;
}

}  // namespace plodix
