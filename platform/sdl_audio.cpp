#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl_services.h"

namespace plodix {

bool SdlAudio::Start() {
  if (open_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(32);
  open_ = true;
  return true;
}

void SdlAudio::Stop() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (Mix_Chunk* chunk : chunks_) {
    if (chunk) Mix_FreeChunk(chunk);
  }
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

int SdlAudio::MixerVolume(int percent) {
  percent = std::clamp(percent, 0, 100);
  return static_cast<int>(std::nearbyint(percent * MIX_MAX_VOLUME / 100.0));
}

Mix_Chunk* SdlAudio::Chunk(SoundId sound) const {
  if (!open_ || sound == 0 || sound > chunks_.size()) return nullptr;
  return chunks_[sound - 1];
}

SoundId SdlAudio::Load(const std::string& path) {
  if (!open_) return 0;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) return 0;
  chunks_.push_back(chunk);
  return chunks_.size();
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
  const int channels = Mix_AllocateChannels(-1);
  for (int ch = 0; ch < channels; ++ch) {
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
  }
}

}  // namespace plodix
