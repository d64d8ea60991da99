#include "media/media.h"

#include <filesystem>
#include <system_error>

namespace plodix {

MediaData TheMedia;

namespace {

// The folder of the running executable, or empty when it cannot be found.
std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

}  // namespace

std::string MediaPath(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::error_code ec;
  if (path.empty() || std::filesystem::exists(path, ec)) return path;
  std::filesystem::path relative(path);
  if (relative.is_absolute()) return path;
  static const std::filesystem::path exeFolder = ExecutableFolder();
  if (exeFolder.empty()) return path;
  for (const std::filesystem::path& base : {exeFolder, exeFolder / ".." / "share" / "plodix"}) {
    std::filesystem::path candidate = base / relative;
    if (std::filesystem::exists(candidate, ec)) return candidate.lexically_normal().string();
  }
  return path;
}

void ResetMedia() { TheMedia = MediaData{}; }

void PlaySound(SoundId sound) {
  if (sound && Plat().audio) Plat().audio->Play(sound, false);
}

}  // namespace plodix
