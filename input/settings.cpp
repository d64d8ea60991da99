#include "input/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plodix {

namespace {

// Key bindings start at the file's defaults (kSettingsKeys[3] onwards).
constexpr std::array<std::int64_t, kKeyBindingCount> DefaultBindings() {
  std::array<std::int64_t, kKeyBindingCount> bindings{};
  for (int i = 0; i < kKeyBindingCount; ++i) bindings[i] = kSettingsKeys[3 + i].defaultValue;
  return bindings;
}

}  // namespace

std::string SettingsFolder;
std::array<std::int64_t, kKeyBindingCount> KeyBindings = DefaultBindings();
std::int64_t StoredWidth = 1280;
std::int64_t StoredHeight = 720;
int FullScreenAtStart = 0;
int RestartNeeded = 0;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kNewline = "\r\n";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
// Largest window side asked of the window service; bigger stored sizes are
// taken as damaged and open the default size.
constexpr std::int64_t kMaxWindowSide = 16384;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Whole-file UTF-8 check (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

enum class ReadResult { kOk, kMissing, kUnusable };

// Reads the whole settings file when it is a regular file of at most
// kMaxSettingsFileSize bytes. Anything else (a folder, a device, a file too
// big) is unusable and is neither parsed nor rewritten.
ReadResult ReadSettingsBytes(const std::string& path, std::string* bytes) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return ReadResult::kMissing;
  if (ec || status.type() != fs::file_type::regular) return ReadResult::kUnusable;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > static_cast<std::uintmax_t>(kMaxSettingsFileSize)) {
    return ReadResult::kUnusable;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadResult::kUnusable;
  // The file may have grown since its size was asked: read it to its end in
  // chunks and refuse it as soon as it passes the limit.
  bytes->clear();
  bytes->reserve(static_cast<std::size_t>(size) + 1);
  char chunk[16384];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes->append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes->size() > static_cast<std::size_t>(kMaxSettingsFileSize)) {
      bytes->clear();
      return ReadResult::kUnusable;
    }
  }
  if (in.bad()) {
    bytes->clear();
    return ReadResult::kUnusable;
  }
  return ReadResult::kOk;
}

// The file's text as lines without their line ends, in UTF-8. A file that
// starts with the byte-order mark is UTF-8; one without it is read as Latin-1,
// unless it is already valid UTF-8 (so a hand-edited UTF-8 file keeps its
// comments intact when the file is rewritten).
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::string text;
  if (bytes.substr(0, kBom.size()) == kBom) {
    text = bytes.substr(kBom.size());
  } else if (IsValidUtf8(bytes)) {
    text = bytes;
  } else {
    text = Latin1ToUtf8(bytes);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = last ? text.size() : end + 1;
  }
  return lines;
}

// Where the key of a line ends (the position of its "="), or npos for a
// comment, a blank line or a line without "=".
std::size_t EqualsSign(std::string_view line) {
  const std::string_view body = TrimLeft(line);
  if (body.empty() || body.front() == ';') return std::string::npos;
  return line.find('=');
}

bool IsSectionLine(std::string_view line) {
  const std::string_view body = TrimLeft(line);
  return !body.empty() && body.front() == '[';
}

// Index of the first line holding the key before any section line, or -1.
int FindKey(const std::vector<std::string>& lines, std::string_view name) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (IsSectionLine(lines[i])) break;
    const std::size_t eq = EqualsSign(lines[i]);
    if (eq == std::string::npos) continue;
    const std::string_view key = TrimRight(TrimLeft(std::string_view(lines[i]).substr(0, eq)));
    if (EqualsIgnoringCase(key, name)) return static_cast<int>(i);
  }
  return -1;
}

// A signed decimal after optional blanks; a value that does not begin with a
// number reads 0, one beyond the 64-bit range stops at its end.
std::int64_t ParseInteger(std::string_view value) {
  value = TrimLeft(value);
  bool negative = false;
  if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  // Accumulate as a negative number so that the minimum fits.
  std::int64_t result = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : value) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    if (result < (kMin + digit) / 10) {
      result = kMin;
      break;
    }
    result = result * 10 - digit;
  }
  if (negative) return result;
  return result == kMin ? std::numeric_limits<std::int64_t>::max() : -result;
}

std::int64_t ReadInteger(const std::vector<std::string>& lines, std::string_view name,
                         std::int64_t defaultValue) {
  const int index = FindKey(lines, name);
  if (index < 0) return defaultValue;
  const std::string& line = lines[static_cast<std::size_t>(index)];
  return ParseInteger(std::string_view(line).substr(line.find('=') + 1));
}

std::string KeyLine(std::string_view name, std::int64_t value) {
  return std::string(name) + " = " + std::to_string(value);
}

std::string JoinFile(const std::vector<std::string>& lines) {
  std::string out(kBom);
  for (const std::string& line : lines) {
    out += line;
    out += kNewline;
  }
  return out;
}

bool MakeFolder() {
  if (SettingsFolder.empty()) return false;
  std::error_code ec;
  fs::create_directories(fs::path(SettingsFolder), ec);
  return fs::is_directory(fs::path(SettingsFolder), ec);
}

// Replaces the file at path with bytes so that it is never left half-written:
// the bytes go to a temporary file in the same folder, reach the disk, and
// only then take the file's place. On any failure the old file stays as it
// was.
// A settings file that is a symbolic link (kept with the user's other
// configuration files elsewhere) is replaced at the link's target, so the link
// survives.
bool WriteFileAtomically(const std::string& linkPath, const std::string& bytes) {
  std::error_code ec;
  std::string path = linkPath;
  if (fs::is_symlink(fs::path(linkPath), ec)) {
    const fs::path target = fs::weakly_canonical(fs::path(linkPath), ec);
    if (ec) return false;
    path = target.string();
  }
  const std::string temp = path + ".tmp";
#ifndef _WIN32
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The new file keeps the permissions of the one it replaces.
  struct stat old;
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const std::string folder = fs::path(path).parent_path().string();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
#else
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
#endif
}

bool UsableSide(std::int64_t side) { return side >= 1 && side <= kMaxWindowSide; }

}  // namespace

std::string DefaultSettingsFolder() {
  auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  std::string base = env("APPDATA");
  // A relative XDG_CONFIG_HOME is invalid and ignored, as for every program
  // following the XDG base directory rules.
  const std::string xdg = env("XDG_CONFIG_HOME");
  if (base.empty() && !xdg.empty() && xdg.front() == '/') base = xdg;
  if (base.empty()) {
    const std::string home = env("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  if (base.back() != '/') base += '/';
  return base + "Plodix/";
}

void InitSettingsFolder() { SettingsFolder = DefaultSettingsFolder(); }

std::string SettingsFilePath() { return SettingsFolder + "Settings.ini"; }

void WriteDefaultSettings() {
  if (!MakeFolder()) return;
  std::vector<std::string> lines{""};
  for (const SettingsKey& key : kSettingsKeys) lines.push_back(KeyLine(key.name, key.defaultValue));
  WriteFileAtomically(SettingsFilePath(), JoinFile(lines));
}

bool LoadSettingsAndOpenWindow() {
  if (SettingsFolder.empty()) InitSettingsFolder();
  std::vector<std::string> lines;
  if (!SettingsFolder.empty()) {
    const std::string path = SettingsFilePath();
    std::string bytes;
    ReadResult result = ReadSettingsBytes(path, &bytes);
    if (result == ReadResult::kMissing) {
      WriteDefaultSettings();
      result = ReadSettingsBytes(path, &bytes);
    }
    if (result == ReadResult::kOk) lines = SplitLines(bytes);
  }

  const bool fullScreen = ReadInteger(lines, "FullScreen", 0) != 0;
  FullScreenAtStart = fullScreen ? 1 : 0;
  StoredWidth = ReadInteger(lines, "Width", kDefaultWidth);
  StoredHeight = ReadInteger(lines, "Height", kDefaultHeight);
  for (int i = 0; i < kKeyBindingCount; ++i) {
    const SettingsKey& key = kSettingsKeys[3 + i];
    KeyBindings[i] = ReadInteger(lines, key.name, key.defaultValue);
  }

  Window* window = Plat().window;
  if (!window) return true;
  int w = kDefaultWidth, h = kDefaultHeight;
  if (fullScreen) {
    int dw = 0, dh = 0;
    if (window->DisplaySize(&dw, &dh) && UsableSide(dw) && UsableSide(dh)) w = dw, h = dh;
  } else if (UsableSide(StoredWidth) && UsableSide(StoredHeight)) {
    w = static_cast<int>(StoredWidth);
    h = static_cast<int>(StoredHeight);
  }
  return window->Open("Plodix", w, h, fullScreen);
}

int ResolutionIndexOf(std::int64_t width) {
  for (int i = 1; i < static_cast<int>(ResolutionTable.size()); ++i) {
    if (ResolutionTable[i].width == width) return i;
  }
  return 0;
}

void SaveDisplaySettings(int resolutionIndex, int fullScreen) {
  if (resolutionIndex < 0 || resolutionIndex >= static_cast<int>(ResolutionTable.size())) return;
  const Resolution& size = ResolutionTable[static_cast<std::size_t>(resolutionIndex)];
  const int fullScreenValue = fullScreen ? 1 : 0;

  if (SettingsFolder.empty()) InitSettingsFolder();
  if (!SettingsFolder.empty()) {
    const std::string path = SettingsFilePath();
    std::string bytes;
    std::vector<std::string> lines;
    bool write = true;
    switch (ReadSettingsBytes(path, &bytes)) {
      case ReadResult::kOk:
        lines = SplitLines(bytes);
        break;
      case ReadResult::kMissing:
        // The file vanished since start-up: a new one with the display keys.
        lines.emplace_back();
        write = MakeFolder();
        break;
      case ReadResult::kUnusable:
        write = false;  // never replace what could not be read
        break;
    }
    if (write) {
      const std::pair<const char*, std::int64_t> values[] = {
          {"Width", size.width}, {"Height", size.height}, {"FullScreen", fullScreenValue}};
      // Keys not yet in the file go after the last line that is still read,
      // before any section line.
      std::size_t insertAt = 0;
      while (insertAt < lines.size() && !IsSectionLine(lines[insertAt])) ++insertAt;
      for (const auto& [name, value] : values) {
        const int index = FindKey(lines, name);
        if (index >= 0) {
          std::string& line = lines[static_cast<std::size_t>(index)];
          const std::string_view body = TrimLeft(line);
          const std::string indent = line.substr(0, line.size() - body.size());
          const std::string key(TrimRight(body.substr(0, body.find('='))));
          line = indent + KeyLine(key, value);
        } else {
          lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), KeyLine(name, value));
          ++insertAt;
        }
      }
      WriteFileAtomically(path, JoinFile(lines));
    }
  }

  if (fullScreenValue != FullScreenAtStart || resolutionIndex != ResolutionIndexOf(StoredWidth)) {
    RestartNeeded = 1;
  }
}

void ResetSettings() {
  SettingsFolder.clear();
  KeyBindings = DefaultBindings();
  StoredWidth = kDefaultWidth;
  StoredHeight = kDefaultHeight;
  FullScreenAtStart = 0;
  RestartNeeded = 0;
}

}  // namespace plodix
