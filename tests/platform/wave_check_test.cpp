/*
 * Builds WAVE files byte by byte and checks two things: CheckWave accepts only plain PCM whose
 * header agrees with the file, and ConvertedWaveBytes scales the sample bytes to an output format.
 * Put writes little-endian fields. Chunk and Format build chunks, Riff wraps them and fills its
 * size last, and Wave joins them into a fixed 44-byte-header layout that the cases patch at known
 * offsets.
 */
#include "platform/wave_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plodix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low bytes of v at at, least significant first; the vector must already reach at +
// bytes.
void Put(Bytes* b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The size field holds the body's length without the pad byte; an odd body gets one zero byte so
// the next chunk starts at an even offset.
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes c(id, id + 4);
  c.resize(8);
  Put(&c, 4, static_cast<std::uint32_t>(body.size()), 4);
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() & 1) c.push_back(0);
  return c;
}

Bytes Format(int tag, int channels, std::uint32_t rate, int bits) {
  Bytes f(16);
  // Block align is the bytes of one frame: 16-bit stereo gives 4, so at 44100 Hz the byte rate is
  // 176400.
  const int block = channels * bits / 8;
  Put(&f, 0, tag, 2);
  Put(&f, 2, channels, 2);
  Put(&f, 4, rate, 4);
  Put(&f, 8, rate * block, 4);
  Put(&f, 12, block, 2);
  Put(&f, 14, bits, 2);
  return f;
}

// A RIFF file of form WAVE holding the chunks in order.
Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) w.insert(w.end(), c.begin(), c.end());
  // The RIFF size counts everything after its own eight-byte header, so it can only be set once
  // every chunk is in.
  Put(&w, 4, static_cast<std::uint32_t>(w.size() - 8), 4);
  return w;
}

// In this layout the format fields start at 20 (byte rate at 28, block align at 32), the data size
// sits at 40 and the samples start at 44.
Bytes Wave(std::uint32_t rate, int channels = 1, int bits = 16, std::size_t dataBytes = 100) {
  return Riff({Chunk("fmt ", Format(1, channels, rate, bits)), Chunk("data", Bytes(dataBytes))});
}

TEST(WaveCheck, OnlyPlainPcmWhoseHeaderAgreesWithTheFileReachesTheMixer) {
  Bytes riffTooLong = Wave(44100);
  // Claims eight bytes more than the file holds.
  Put(&riffTooLong, 4, static_cast<std::uint32_t>(riffTooLong.size()), 4);
  Bytes dataTooLong = Wave(44100);
  // Claims 102 against the 100 sample bytes present.
  Put(&dataTooLong, 40, 102, 4);
  Bytes byteRateLies = Wave(44100);
  // Mono 16-bit at 44100 Hz needs 88200.
  Put(&byteRateLies, 28, 44100, 4);
  Bytes blockLies = Wave(44100);
  // Mono 16-bit needs 2.
  Put(&blockLies, 32, 4, 2);
  Bytes trailing = Wave(22050, 2, 8, 64);
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  Bytes fmt18 = Format(1, 2, 48000, 16);
  fmt18.insert(fmt18.end(), {0, 0});
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
  } cases[] = {
      {"44.1 kHz 16-bit mono", Wave(44100), true},
      {"8 kHz 8-bit stereo", Wave(8000, 2, 8), true},
      {"192 kHz", Wave(192000), true},
      {"an 18-byte format and chunks around the samples",
       Riff({Chunk("LIST", Bytes(5, 'x')), Chunk("fmt ", fmt18), Chunk("fact", Bytes(4)),
             Chunk("data", Bytes(3 * 4)), Chunk("LIST", Bytes(2))}),
       true},
      {"bytes after the RIFF chunk", trailing, true},
      {"1000 Hz", Wave(1000), false},
      {"1 Hz", Wave(1), false},
      {"7999 Hz", Wave(7999), false},
      {"192001 Hz", Wave(192001), false},
      {"three channels", Wave(44100, 3), false},
      {"24-bit", Wave(44100, 1, 24, 99), false},
      {"float samples", Riff({Chunk("fmt ", Format(3, 1, 44100, 32)), Chunk("data", Bytes(8))}),
       false},
      {"ADPCM", Riff({Chunk("fmt ", Format(2, 1, 44100, 4)), Chunk("data", Bytes(8))}), false},
      {"byte rate disagrees", byteRateLies, false},
      {"block size disagrees", blockLies, false},
      {"no samples", Wave(44100, 1, 16, 0), false},
      {"half a frame", Wave(44100, 2, 16, 3), false},
      {"data before the format",
       Riff({Chunk("data", Bytes(8)), Chunk("fmt ", Format(1, 1, 44100, 16))}), false},
      {"no data chunk", Riff({Chunk("fmt ", Format(1, 1, 44100, 16))}), false},
      {"RIFF size beyond the file (truncated)", riffTooLong, false},
      {"data size beyond the file", dataTooLong, false},
      {"another container", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"too short", Bytes{'R', 'I', 'F', 'F'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WaveFormat wave = CheckWave(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(wave.ok, c.ok);
    if (wave.ok) {
      // dataOffset points just past the data chunk's header, so its id lies eight bytes before it.
      EXPECT_LE(wave.dataOffset + wave.dataBytes, c.bytes.size());
      EXPECT_EQ(
          std::string(c.bytes.begin() + wave.dataOffset - 8, c.bytes.begin() + wave.dataOffset - 4),
          "data");
    }
  }
}

TEST(WaveCheck, ConvertedSizeFollowsTheOutputFormat) {
  const Bytes music = Wave(44100, 1, 16, 2822400);  // the game's music: 32 s mono
  const WaveFormat wave = CheckWave(music.data(), music.size());
  ASSERT_TRUE(wave.ok);
  // The 1411200 mono frames become stereo at two bytes a sample: 1411200 × 2 × 2.
  EXPECT_EQ(ConvertedWaveBytes(wave, 44100, 2, 2), 5644800u);   // 16-bit stereo
  // 32 s at 48000 Hz is 1536000 frames, times two channels of 4 bytes.
  EXPECT_EQ(ConvertedWaveBytes(wave, 48000, 2, 4), 12288000u);  // float stereo at 48 kHz
  const Bytes low = Wave(8000, 1, 8, 8000);                     // one second
  EXPECT_EQ(ConvertedWaveBytes(CheckWave(low.data(), low.size()), 44100, 2, 2), 176400u);
  // A default WaveFormat is not ok, so it converts to no bytes.
  EXPECT_EQ(ConvertedWaveBytes(WaveFormat{}, 44100, 2, 2), 0u);
}

}  // namespace
}  // namespace plodix
