#include "media/media.h"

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
  if (path.empty() || std::filesystem::exists(PathFromUtf8(path), ec)) return path;
  const std::filesystem::path relative = PathFromUtf8(path);
  if (relative.is_absolute()) return path;
  static const std::filesystem::path exeFolder = ExecutableFolder();
  if (exeFolder.empty()) return path;
  for (const std::filesystem::path& base : {exeFolder, exeFolder / ".." / "share" / "plodix"}) {
    std::filesystem::path candidate = base / relative;
    if (std::filesystem::exists(candidate, ec)) return PathToUtf8(candidate.lexically_normal());
  }
  return path;
}

void ResetMedia() { TheMedia = MediaData{}; }

void StartMusic() { LoopSound(SoundKvadex); }

void StopMusic() { StopSound(SoundKvadex); }

}  // namespace plodix
