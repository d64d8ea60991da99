/*
 * Validates an in-memory RIFF/WAVE image by walking its chunks with little-endian readers, and
 * reports the sample layout and where the samples lie. CheckWave accepts one "fmt " chunk, which
 * must come before "data", and sets ok only on the path that reaches a valid "data" chunk; every
 * other exit returns with ok false. ConvertedWaveBytes takes such a result and computes the byte
 * size of the samples in another rate, channel count and sample width.
 */
#include "platform/wave_check.h"

#include <cstring>

namespace plodix {
namespace {

// Bytes are assembled low-first, so the result does not depend on the host's byte order.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

WaveFormat CheckWave(const std::uint8_t* data, std::size_t size) {
  WaveFormat wave;
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
      std::memcmp(data + 8, "WAVE", 4) != 0) {
    return wave;
  }
  // Everything below is read within the RIFF chunk, which must lie within
  // the file (a truncated file claims more than it holds).
  const std::uint64_t riffEnd = std::uint64_t{Le32(data + 4)} + 8;
  if (riffEnd > size) return wave;
  bool haveFormat = false;
  std::uint64_t at = 12;
  while (at + 8 <= riffEnd) {
    const std::uint8_t* chunk = data + at;
    const std::uint64_t bodySize = Le32(chunk + 4);
    const std::uint64_t body = at + 8;
    // Written as a subtraction, so no sum can overflow; body <= riffEnd holds because the loop
    // condition guarantees at + 8 <= riffEnd.
    if (bodySize > riffEnd - body) return wave;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // A second "fmt " chunk is refused, and so is one shorter than the 16 bytes read below.
      if (haveFormat || bodySize < 16) return wave;
      const std::uint8_t* f = data + body;
      const int format = Le16(f);
      const int channels = Le16(f + 2);
      const std::uint32_t rate = Le32(f + 4);
      const std::uint32_t byteRate = Le32(f + 8);
      const int blockAlign = Le16(f + 12);
      const int bits = Le16(f + 14);
      // The derived fields must agree exactly: for example, stereo 16-bit at 44100 needs
      // blockAlign 4 and byteRate 176400.
      if (format != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) ||
          rate < static_cast<std::uint32_t>(kMinWaveRate) ||
          rate > static_cast<std::uint32_t>(kMaxWaveRate) || blockAlign != channels * bits / 8 ||
          byteRate != rate * static_cast<std::uint32_t>(blockAlign)) {
        return wave;
      }
      haveFormat = true;
      wave.rate = static_cast<int>(rate);
      wave.channels = channels;
      wave.bits = bits;
      wave.frameBytes = blockAlign;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A "data" chunk before any "fmt " chunk fails here, and so does one smaller than a single
      // frame.
      if (!haveFormat || bodySize < static_cast<std::uint64_t>(wave.frameBytes)) return wave;
      wave.dataOffset = static_cast<std::size_t>(body);
      wave.dataBytes = static_cast<std::size_t>(bodySize);
      wave.ok = true;
      return wave;
    }
    // An odd body is followed by one pad byte: a 5-byte body starting at 12 puts the next chunk at
    // 12 + 8 + 5 + 1 = 26.
    at = body + bodySize + (bodySize & 1);  // chunks are padded to even sizes
  }
  // Reached when the chunks run out before a "data" chunk is found within the RIFF size.
  return wave;
}

std::uint64_t ConvertedWaveBytes(const WaveFormat& wave, int rate, int channels, int sampleBytes) {
  if (!wave.ok || wave.rate <= 0 || wave.frameBytes <= 0 || rate <= 0 || channels <= 0 ||
      sampleBytes <= 0) {
    return 0;
  }
  // Frames fit in 32 bits and rates in 18, so nothing here overflows.
  const std::uint64_t frames = wave.dataBytes / static_cast<std::uint64_t>(wave.frameBytes);
  // Rounds up. For example, 11 frames converted from 44100 to 22050 gives (242550 + 44099) / 44100
  // = 6 frames.
  const std::uint64_t outFrames =
      (frames * static_cast<std::uint64_t>(rate) + static_cast<std::uint64_t>(wave.rate) - 1) /
      static_cast<std::uint64_t>(wave.rate);
  return outFrames * static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(sampleBytes);
}

}  // namespace plodix
