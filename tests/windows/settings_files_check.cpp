// The settings files on Windows, run under Wine by scripts/release_check.sh:
// the folder under %APPDATA% with a non-ASCII name, the first-run file, a
// rewrite that keeps the player's comments, a failed rewrite that keeps
// the old file, a new file that never replaces one, and a relative %APPDATA%
// refused. Prints one line per check and "N passed, N failed" last;
// exits non-zero when a check failed.
#undef NOUSER
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "input/settings.h"
#include "platform/files.h"

namespace fs = std::filesystem;
using namespace plodix;

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  ++(ok ? passed : failed);
}

// The file's bytes, read through the wide-character path.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

int FolderEntries(const fs::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

const std::string kFirstRunFile =
    "\xEF\xBB\xBF\r\n"
    "Width = 1280\r\nHeight = 720\r\nFullScreen = 0\r\n"
    "P1Up = 24\r\nP1Down = 38\r\nP1Left = 37\r\nP1Right = 39\r\n"
    "P1RotateCW = 17\r\nP1RotateACW = 16\r\nP1Hold = 57\r\n"
    "P2Up = 200\r\nP2Down = 208\r\nP2Left = 203\r\nP2Right = 205\r\n"
    "P2RotateCW = 72\r\nP2RotateACW = 71\r\nP2Hold = 73\r\n";

}  // namespace

int main() {
  // A roaming folder whose name needs more than the ANSI code page.
  wchar_t temp[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH, temp);
  const fs::path roaming = fs::path(temp) / L"Rom\u00e4ing \u65e5\u672c \u0416";
  fs::remove_all(roaming);
  fs::create_directories(roaming);
  ::SetEnvironmentVariableW(L"APPDATA", roaming.c_str());
  ::_wputenv_s(L"APPDATA", roaming.c_str());

  InitSettingsFolder();
  const fs::path folder = roaming / L"Plodix";
  const fs::path file = folder / L"Settings.ini";
  // The game writes its folders with forward slashes, as Windows accepts.
  std::string expected = PathToUtf8(roaming) + "/Plodix/";
  for (char& c : expected)
    if (c == '\\') c = '/';
  Check(SettingsFolder == expected, "the settings folder is %APPDATA%\\Plodix\\ in UTF-8");
  if (SettingsFolder != expected) std::printf("  it is %s\n", SettingsFolder.c_str());

  WriteDefaultSettings();
  Check(Bytes(file) == kFirstRunFile, "the first-run file, byte for byte, in a non-ASCII folder");

  const std::string withComments =
      "; my own settings\r\nWidth = 1280\r\nHeight = 720\r\n"
      "FullScreen = 0\r\n; keys below\r\nP1Up = 24\r\n";
  Write(file, withComments);
  const bool saved = SaveDisplaySettings(1, 0);
  const std::string rewritten = Bytes(file);
  const std::string wanted =
      "; my own settings\r\nWidth = 1366\r\n"
      "Height = 768\r\nFullScreen = 0\r\n; keys below\r\nP1Up = 24\r\n";
  Check(saved && rewritten == wanted,
        "a rewrite changes the display keys and keeps comments and other lines");
  if (rewritten != wanted) std::printf("  the file holds:\n%s\n", rewritten.c_str());
  Check(FolderEntries(folder) == 1, "no temporary file left after a rewrite");

  // Another program holds the file open without letting it be replaced: the
  // rewrite fails, says so, and the old file stays whole.
  const std::string before = Bytes(file);
  HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(held != INVALID_HANDLE_VALUE, "the file can be held open");
  const bool savedWhileHeld = SaveDisplaySettings(3, 1);
  ::CloseHandle(held);
  Check(!savedWhileHeld, "a rewrite that cannot replace the file reports failure");
  Check(Bytes(file) == before, "a failed rewrite keeps the old file");
  Check(FolderEntries(folder) == 1, "a failed rewrite leaves no temporary file");

  // The crash-safe replacement on its own: a new file, then over an old one.
  const std::string fresh = PathToUtf8(folder / L"\u00fcber.txt");
  std::string why;
  Check(ReplaceFileAtomically(fresh, "one", &why) && Bytes(PathFromUtf8(fresh)) == "one" &&
            ReplaceFileAtomically(fresh, "two", &why) && Bytes(PathFromUtf8(fresh)) == "two",
        "a file with a non-ASCII name is made and replaced");

  // A new file beside one of the name: the next name, the old file as it was.
  const auto name = [](int n) { return "new-" + std::to_string(n) + ".txt"; };
  const std::string written = WriteNewFile(PathToUtf8(folder), name, 3, "first", &why);
  const std::string second = WriteNewFile(PathToUtf8(folder), name, 3, "second", &why);
  Check(!written.empty() && !second.empty() && written != second &&
            Bytes(PathFromUtf8(written)) == "first" && Bytes(PathFromUtf8(second)) == "second",
        "a new file takes the next free name and never replaces one");

  // A relative APPDATA would put the settings under the current folder: the
  // known folder serves instead.
  ::SetEnvironmentVariableW(L"APPDATA", L"relative\\roaming");
  ::_wputenv_s(L"APPDATA", L"relative\\roaming");
  InitSettingsFolder();
  Check(!SettingsFolder.empty() && SettingsFolder.rfind("relative", 0) != 0 &&
            PathFromUtf8(SettingsFolder).is_absolute(),
        "a relative %APPDATA% is not taken");

  fs::remove_all(roaming);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
