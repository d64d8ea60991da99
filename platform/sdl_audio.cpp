/*
 * Loads WAV sounds through SDL_mixer within the media budget and plays them. Load reads the file
 * with a size bound and works out the converted size from the header and the mixer's output
 * format. It takes that size from the budget and only then decodes. sounds_ keeps each chunk with
 * its bytes, so Stop() can free every chunk and give all the bytes back. A SoundId is a position
 * in sounds_ plus one.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/media_file.h"
#include "platform/sdl_services.h"
#include "platform/wave_check.h"

namespace plodix {

std::uint64_t CheckedWaveBytes(const std::uint8_t* data, std::size_t size) {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // Mix_QuerySpec answers 0 when the mixer is not open, and the converted size is then unknown.
  if (Mix_QuerySpec(&rate, &format, &channels) == 0) return 0;
  const std::uint64_t converted =
      ConvertedWaveBytes(CheckWave(data, size), rate, channels, SDL_AUDIO_BITSIZE(format) / 8);
  // 0 doubles as the refusal, so a sound over kMaxSoundBytes fails like any other.
  return converted <= SdlAudio::kMaxSoundBytes ? converted : 0;
}

Mix_Chunk* LoadCheckedWave(const std::uint8_t* data, std::size_t size) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  // The 1 makes the mixer free rw itself.
  return rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
}

bool SdlAudio::Start() {
  if (open_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // 32 mixing channels, so up to 32 sounds can play at once.
  Mix_AllocateChannels(32);
  open_ = true;
  return true;
}

void SdlAudio::Stop() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (const Sound& sound : sounds_) {
    if (sound.chunk) Mix_FreeChunk(sound.chunk);
    GiveBackMediaBytes(sound.bytes);
  }
  sounds_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

int SdlAudio::MixerVolume(int percent) {
  percent = std::clamp(percent, 0, 100);
  // For example, 50 per cent with MIX_MAX_VOLUME 128 gives 64.
  return static_cast<int>(std::nearbyint(percent * MIX_MAX_VOLUME / 100.0));
}

Mix_Chunk* SdlAudio::Chunk(SoundId sound) const {
  // IDs start at 1, so 0 and any ID past the list give null. Stop() clears the list, so IDs from
  // before it give null as well.
  if (!open_ || sound == 0 || sound > sounds_.size()) return nullptr;
  return sounds_[sound - 1].chunk;
}

SoundId SdlAudio::Load(const std::string& path) {
  if (!open_) return 0;
  std::vector<std::uint8_t> file;
  if (ReadMediaFile(path, kMaxSoundFileBytes, &file) != FileRead::kOk) return 0;
  // The converted size follows from the header, so the budget is asked
  // before the mixer allocates anything.
  const std::uint64_t bytes = CheckedWaveBytes(file.data(), file.size());
  if (bytes == 0 || !TakeMediaBytes(bytes)) return 0;
  Mix_Chunk* chunk = LoadCheckedWave(file.data(), file.size());
  if (!chunk) {
    // The budget taken above is given back, so only chunks that are held count against it.
    GiveBackMediaBytes(bytes);
    return 0;
  }
  sounds_.push_back({chunk, bytes});
  // The new sound's ID is its position plus one.
  return sounds_.size();
}

void SdlAudio::SetVolume(SoundId sound, int percent) {
  if (Mix_Chunk* chunk = Chunk(sound)) Mix_VolumeChunk(chunk, MixerVolume(percent));
}

void SdlAudio::Play(SoundId sound, bool loop) {
  if (Mix_Chunk* chunk = Chunk(sound)) Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
}

void SdlAudio::Stop(SoundId sound) {
  Mix_Chunk* chunk = Chunk(sound);
  if (!chunk) return;
  // -1 asks the mixer for its channel count without changing it. Only the channels playing this
  // chunk are halted.
  const int channels = Mix_AllocateChannels(-1);
  for (int ch = 0; ch < channels; ++ch) {
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
  }
}

}  // namespace plodix
