#include "platform/services.h"

namespace plodix {

std::int64_t NowMs() { return Plat().clock->Milliseconds(); }

int RandomRange(int lo, int hi) { return Plat().random->Range(lo, hi); }

void ShuffleList(std::vector<int>* list) { Plat().random->Shuffle(list); }
bool SaveRandomState(RandomSnapshot* state) { return Plat().random->SaveState(state); }
bool RestoreRandomState(const RandomSnapshot& state) { return Plat().random->RestoreState(state); }

SoundId LoadSoundFile(const std::string& path) { return Plat().audio->Load(path); }

void SetSoundVolume(SoundId sound, int percent) {
  if (sound) Plat().audio->SetVolume(sound, percent);
}

void PlaySound(SoundId sound) {
  if (sound) Plat().audio->Play(sound, false);
}

void LoopSound(SoundId sound) {
  if (sound) Plat().audio->Play(sound, true);
}

void StopSound(SoundId sound) {
  if (sound) Plat().audio->Stop(sound);
}

}  // namespace plodix
