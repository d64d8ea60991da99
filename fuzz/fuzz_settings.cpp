// Settings reader and rewriter: the fuzz input is Settings.ini. It is read,
// the display keys are rewritten, and it is read again: the rewrite must
// read back with the saved display values and with every key binding as
// first read, and never leave a temporary file behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "input/settings.h"
#include "platform/fake_platform.h"

namespace {

namespace fs = std::filesystem;

// A private folder, on tmpfs when there is one (the rewrite syncs to disk).
std::string MakeFolder() {
  std::string base = "/dev/shm";
  if (!fs::is_directory(base)) base = fs::temp_directory_path().string();
  std::string pattern = base + "/plodix-fuzz-settings-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  static std::string made = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(made, ec);
  });
  return pattern + "/";
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "settings invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  static FakePlatform* platform = new FakePlatform();
  static const std::string folder = MakeFolder();
  (void)platform;

  // The last byte, when there is one, also picks the choice to save.
  const int resolution = size ? data[size - 1] % 4 : 0;
  const int fullScreen = size ? (data[size - 1] >> 2) & 1 : 0;
  {
    std::ofstream out(folder + "Settings.ini", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  ResetSettings();
  SettingsFolder = folder;
  LoadSettingsAndOpenWindow();
  const auto bindings = KeyBindings;
  Check(platform->window.opened && platform->window.width >= 1 && platform->window.width <= 16384 &&
            platform->window.height >= 1 && platform->window.height <= 16384,
        "window size");
  platform->window.opened = false;

  SaveDisplaySettings(resolution, fullScreen);
  Check(!fs::exists(folder + "Settings.ini.tmp"), "temporary file left");

  ResetSettings();
  SettingsFolder = folder;
  LoadSettingsAndOpenWindow();
  Check(StoredWidth == ResolutionTable[resolution].width, "width read back");
  Check(StoredHeight == ResolutionTable[resolution].height, "height read back");
  Check(FullScreenAtStart == fullScreen, "full screen read back");
  Check(KeyBindings == bindings, "key bindings kept");
  platform->window.opened = false;
  ResetSettings();
  return 0;
}
