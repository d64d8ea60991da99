// The check a sound file passes before the mixer sees it: a RIFF/WAVE file
// of plain PCM samples whose header agrees with its size. Pure: bytes in,
// verdict out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plodix {

// What the game plays: 8- or 16-bit PCM, mono or stereo, 8,000 to
// 192,000 frames a second.
inline constexpr int kMinWaveRate = 8000;
inline constexpr int kMaxWaveRate = 192000;

struct WaveFormat {
  bool ok = false;
  int rate = 0;                // frames per second
  int channels = 0;            // 1 or 2
  int bits = 0;                // 8 or 16 per sample
  int frameBytes = 0;          // channels x bits / 8
  std::size_t dataOffset = 0;  // the samples: data[dataOffset, dataOffset + dataBytes)
  std::size_t dataBytes = 0;
};

// ok only when the bytes are a RIFF file of form WAVE whose RIFF size lies
// within the bytes, whose chunks lie within the RIFF size, whose "fmt " chunk
// (before "data") declares PCM (format 1) with 1 or 2 channels, 8 or 16 bits
// and a rate in kMinWaveRate..kMaxWaveRate, with the block size and byte rate
// that follow from those, and whose "data" chunk holds at least one whole
// frame and lies within the file. Anything else (compressed or float
// samples, other containers, truncated or lying headers) is not ok.
WaveFormat CheckWave(const std::uint8_t* data, std::size_t size);

// Bytes the samples take once converted to an output of the given rate,
// channels and bytes per sample (the mixer converts every sound to its
// device's format when it loads it).
std::uint64_t ConvertedWaveBytes(const WaveFormat& wave, int rate, int channels, int sampleBytes);

}  // namespace plodix
