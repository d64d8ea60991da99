// Sound loading: the header check every sound passes before the mixer sees
// it, then the mixer itself on what passed. Any bytes must give either a
// verdict whose samples lie within the input and whose format is one the
// game plays, or "no sound"; and what passes must load into the mixer
// (SDL's dummy audio device) without a crash, a leak or an unbounded
// allocation. Each input is tried twice: as it is, and with its RIFF and
// last chunk sizes made to agree with its length, so mutated formats reach
// the mixer instead of stopping at the size checks.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sdl_services.h"
#include "platform/wave_check.h"

namespace {

void Put32(std::uint8_t* p, std::size_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The RIFF size made the file's length less 8, and the size of the chunk
// that starts last made to reach the end of the file.
void FixSizes(std::vector<std::uint8_t>* wav) {
  if (wav->size() < 12 || wav->size() > 0xffffffffu) return;
  Put32(wav->data() + 4, wav->size() - 8);
  std::size_t at = 12, last = 0;
  while (at + 8 <= wav->size()) {
    last = at;
    const std::size_t body = (*wav)[at + 4] | (*wav)[at + 5] << 8 | (*wav)[at + 6] << 16 |
                             static_cast<std::size_t>((*wav)[at + 7]) << 24;
    if (body > wav->size() - at - 8) break;
    at += 8 + body + (body & 1);
  }
  if (last) Put32(wav->data() + last + 4, wav->size() - last - 8);
}

void Check(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  const WaveFormat wave = CheckWave(data, size);
  if (wave.ok) {
    if (wave.rate < kMinWaveRate || wave.rate > kMaxWaveRate || wave.channels < 1 ||
        wave.channels > 2 || (wave.bits != 8 && wave.bits != 16) ||
        wave.frameBytes != wave.channels * wave.bits / 8 || wave.dataBytes < 1 ||
        wave.dataOffset > size || wave.dataBytes > size - wave.dataOffset) {
      std::abort();
    }
  }
  const std::uint64_t bytes = CheckedWaveBytes(data, size);
  if (bytes == 0) return;
  if (!wave.ok || bytes > SdlAudio::kMaxSoundBytes) std::abort();
  if (Mix_Chunk* chunk = LoadCheckedWave(data, size)) Mix_FreeChunk(chunk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool open = [] {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    static plodix::SdlAudio audio;  // the game's own device set-up
    return audio.Start();
  }();
  if (!open) std::abort();
  Check(data, size);
  std::vector<std::uint8_t> fixed(data, data + size);
  FixSizes(&fixed);
  Check(fixed.data(), fixed.size());
  return 0;
}
