/*
 * Resolves where a media file lives, holds the one MediaData record behind every handle, and
 * drives the sound volumes and the music loop. ApplyVolumes only sets volumes, so it can be called
 * before or after StartMusic, while StartMusic and StopMusic keep the musicPlaying flag that
 * MusicPlaying reports.
 */
#include "media/media.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace plodix {

MediaData TheMedia;

std::string MediaPath(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::error_code ec;
  // An empty name, or one that exists as given, is returned unchanged; a filesystem error while
  // checking counts as not found.
  if (path.empty() || std::filesystem::exists(PathFromUtf8(path), ec)) return path;
  const std::filesystem::path relative = PathFromUtf8(path);
  if (relative.is_absolute()) return path;
  // Looked up once per process; an empty result leaves only the name as given.
  static const std::filesystem::path exeFolder = ExecutableFolder();
  if (exeFolder.empty()) return path;
  for (const std::filesystem::path& base : {exeFolder, exeFolder / ".." / "share" / "plodix"}) {
    std::filesystem::path candidate = base / relative;
    if (std::filesystem::exists(candidate, ec)) return PathToUtf8(candidate.lexically_normal());
  }
  return path;
}

void ResetMedia() { TheMedia = MediaData{}; }

void ApplyVolumes(int musicPercent, int effectsPercent) {
  auto scaled = [](int own, int percent) {
    // Rounded to the nearest whole value: own 70 at 50 % gives (3500 + 50) / 100 = 35, own 50 at
    // 33 % gives (1650 + 50) / 100 = 17.
    return (own * std::clamp(percent, 0, 100) + 50) / 100;  // to the nearest per cent
  };
  SetSoundVolume(SoundKvadex, scaled(50, musicPercent));
  const struct {
    SoundId sound;
    int own;
  } effects[] = {{SoundAtk1, 100},  {SoundAtk2, 100},  {SoundBreak, 100}, {SoundDamage, 70},
                 {SoundDeath, 100}, {SoundDmg1, 100},  {SoundDmg2, 100},  {SoundFall, 100},
                 {SoundMove, 50},   {SoundReady, 100}, {SoundStick, 100}};
  for (const auto& effect : effects) SetSoundVolume(effect.sound, scaled(effect.own, effectsPercent));
}

void StartMusic() {
  LoopSound(SoundKvadex);
  TheMedia.musicPlaying = true;
}

void StopMusic() {
  StopSound(SoundKvadex);
  TheMedia.musicPlaying = false;
}

bool MusicPlaying() { return TheMedia.musicPlaying; }

}  // namespace plodix
