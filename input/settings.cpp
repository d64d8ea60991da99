#include "input/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/utf8.h"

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
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kNewline = "\r\n";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
// Largest display side taken as real for a full-screen window.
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

// Bytes per code unit and one code unit at a byte offset.
std::size_t UnitSize(SettingsEncoding encoding) {
  return encoding == SettingsEncoding::kEightBit ? 1 : 2;
}

std::uint32_t UnitAt(std::string_view s, std::size_t i, SettingsEncoding encoding) {
  const auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k]));
  };
  switch (encoding) {
    case SettingsEncoding::kUtf16Le:
      return byte(i) | byte(i + 1) << 8;
    case SettingsEncoding::kUtf16Be:
      return byte(i) << 8 | byte(i + 1);
    case SettingsEncoding::kEightBit:
      break;
  }
  return byte(i);
}

// UTF-16 code units in UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view units, SettingsEncoding encoding) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    std::uint32_t cp = UnitAt(units, i, encoding);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < units.size()) {
      const std::uint32_t low = UnitAt(units, i + 2, encoding);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    AppendUtf8(&out, static_cast<char32_t>(cp));
  }
  return out;
}

// ASCII text in the file's encoding (the lines the game writes are ASCII).
std::string EncodeAscii(std::string_view ascii, SettingsEncoding encoding) {
  if (encoding == SettingsEncoding::kEightBit) return std::string(ascii);
  std::string out;
  out.reserve(ascii.size() * 2);
  for (char c : ascii) {
    if (encoding == SettingsEncoding::kUtf16Le) {
      out += c;
      out += '\0';
    } else {
      out += '\0';
      out += c;
    }
  }
  return out;
}

SettingsLine MakeLine(std::string_view bytes, std::string_view end, SettingsEncoding encoding) {
  SettingsLine line{std::string(bytes), std::string(end), {}};
  line.text = encoding == SettingsEncoding::kEightBit ? line.bytes : Utf16ToUtf8(bytes, encoding);
  return line;
}

enum class ReadResult { kOk, kTooBig, kMissing, kUnusable };

// Reads the settings file when it is a regular file: all of it, or only its
// first kMaxSettingsFileSize bytes (kTooBig) when it is larger, so a huge
// file costs no more than the bound. Anything else (a folder, a device) is
// unusable and is neither parsed nor rewritten.
ReadResult ReadSettingsBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return ReadResult::kMissing;
  if (ec || status.type() != fs::file_type::regular) return ReadResult::kUnusable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadResult::kUnusable;
  const std::size_t limit = static_cast<std::size_t>(kMaxSettingsFileSize) + 1;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec) bytes->reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(size, limit)));
  // Read to the end or one byte past the bound, whatever the size said (the
  // file may have changed since).
  char chunk[16384];
  for (;;) {
    const std::size_t want = std::min(sizeof chunk, limit - bytes->size());
    if (want == 0) break;
    in.read(chunk, static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(in.gcount());
    bytes->append(chunk, got);
    if (got < want) break;
  }
  if (in.bad()) {
    bytes->clear();
    return ReadResult::kUnusable;
  }
  if (bytes->size() > static_cast<std::size_t>(kMaxSettingsFileSize)) {
    bytes->resize(static_cast<std::size_t>(kMaxSettingsFileSize));
    return ReadResult::kTooBig;
  }
  return ReadResult::kOk;
}

// The lines that are read from what ReadSettingsBytes gave: of a file cut at
// the bound, the line cut in two is left out.
std::vector<SettingsLine> ReadableLines(std::string_view bytes, ReadResult result) {
  std::vector<SettingsLine> lines = SplitSettingsText(bytes).lines;
  if (result == ReadResult::kTooBig && !lines.empty() && lines.back().end.empty()) lines.pop_back();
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
int FindKey(const std::vector<SettingsLine>& lines, std::string_view name) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    if (IsSectionLine(text)) break;
    const std::size_t eq = EqualsSign(text);
    if (eq == std::string::npos) continue;
    const std::string_view key = TrimRight(TrimLeft(text.substr(0, eq)));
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

std::int64_t ReadInteger(const std::vector<SettingsLine>& lines, std::string_view name,
                         std::int64_t defaultValue) {
  const int index = FindKey(lines, name);
  if (index < 0) return defaultValue;
  const std::string& text = lines[static_cast<std::size_t>(index)].text;
  return ParseInteger(std::string_view(text).substr(text.find('=') + 1));
}

std::string KeyLine(std::string_view name, std::int64_t value) {
  return std::string(name) + " = " + std::to_string(value);
}

// A file as the game writes it: the mark, an empty line, then the given key
// lines, every line ending in CR LF.
std::string NewFileText(const std::vector<std::string>& keyLines) {
  std::string out(kBom);
  out += kNewline;
  for (const std::string& line : keyLines) {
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

bool IsLink(const std::string& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// The file a link leads to, or the path itself when it is not a link.
std::string LinkTarget(const std::string& path) {
  if (!IsLink(path)) return path;
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::path(path), ec);
  return ec ? path : target.string();
}

// A file the player made read-only: its owner may not write it (checked on
// the mode bits, which hold for every user, root included), or this process
// may not.
bool IsReadOnly(const std::string& path) {
  std::error_code ec;
  const fs::perms perms = fs::status(path, ec).permissions();
  if (ec) return false;
  if ((perms & fs::perms::owner_write) == fs::perms::none) return true;
#ifndef _WIN32
  return ::access(path.c_str(), W_OK) != 0;
#else
  return false;
#endif
}

// Replaces the file at path with bytes so that it is never left half-written:
// the bytes go to a new temporary file in the same folder, reach the disk,
// and only then take the file's place. On any failure the old file stays as
// it was and *why says what went wrong.
// A settings file that is a symbolic link (kept with the user's other
// configuration files elsewhere) is replaced at the link's target, so the link
// survives.
bool WriteFileAtomically(const std::string& linkPath, const std::string& bytes, std::string* why) {
  const std::string path = LinkTarget(linkPath);
#ifndef _WIN32
  // A name of its own for every write, created exclusively: mkostemp opens
  // with O_CREAT | O_EXCL, which fails on any existing path, links included,
  // so nothing placed there beforehand is followed or overwritten, and two
  // games saving at once never share a temporary file.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *why = std::string("no temporary file: ") + std::strerror(errno);
    return false;
  }
  // The new file keeps the permissions of the one it replaces; a new one gets
  // those of any newly created file.
  struct stat old;
  mode_t mode;
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    *why = std::strerror(error);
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
  std::error_code ec;
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      *why = "no temporary file";
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      *why = "write failed";
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    *why = ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
#endif
}

bool UsableSide(std::int64_t side) { return side >= 1 && side <= kMaxWindowSide; }

// Says on stderr that the display settings were not saved, and why.
bool SaveRefused(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "plodix: display settings not saved to %s: %s\n", path.c_str(), why.c_str());
  return false;
}

}  // namespace

SettingsText SplitSettingsText(std::string_view bytes) {
  SettingsText out;
  if (bytes.substr(0, kUtf16LeMark.size()) == kUtf16LeMark) {
    out.encoding = SettingsEncoding::kUtf16Le;
    out.mark = kUtf16LeMark;
  } else if (bytes.substr(0, kUtf16BeMark.size()) == kUtf16BeMark) {
    out.encoding = SettingsEncoding::kUtf16Be;
    out.mark = kUtf16BeMark;
  } else if (bytes.substr(0, kBom.size()) == kBom) {
    out.mark = kBom;
  }
  std::string_view body = bytes.substr(out.mark.size());
  const std::size_t unit = UnitSize(out.encoding);
  out.tail = body.substr(body.size() - body.size() % unit);
  body.remove_suffix(out.tail.size());
  std::size_t start = 0, i = 0;
  while (i < body.size()) {
    const std::uint32_t c = UnitAt(body, i, out.encoding);
    if (c != '\r' && c != '\n') {
      i += unit;
      continue;
    }
    // CR LF, LF and a lone CR each end a line.
    std::size_t endSize = unit;
    if (c == '\r' && i + unit < body.size() && UnitAt(body, i + unit, out.encoding) == '\n')
      endSize += unit;
    out.lines.push_back(
        MakeLine(body.substr(start, i - start), body.substr(i, endSize), out.encoding));
    i += endSize;
    start = i;
  }
  // The last line without a line end.
  if (start < body.size()) out.lines.push_back(MakeLine(body.substr(start), {}, out.encoding));
  return out;
}

bool LooksLikeSettingsText(const SettingsText& text) {
  std::size_t other = 0;
  for (const SettingsLine& line : text.lines) {
    const std::string_view body = TrimRight(TrimLeft(line.text));
    if (body.empty() || body.front() == ';' || body.front() == '[') continue;
    const std::size_t eq = body.find('=');
    if (eq != std::string::npos && !TrimRight(body.substr(0, eq)).empty()) continue;
    ++other;
  }
  return other * 2 <= text.lines.size();
}

std::string RewriteDisplayKeys(std::string_view bytes, std::int64_t width, std::int64_t height,
                               int fullScreen) {
  SettingsText file = SplitSettingsText(bytes);
  std::vector<SettingsLine>& lines = file.lines;
  // Added lines end as the file's lines already do.
  std::string newEnd = EncodeAscii(kNewline, file.encoding);
  for (const SettingsLine& line : lines) {
    if (!line.end.empty()) {
      newEnd = line.end;
      break;
    }
  }
  // Keys not yet in the file go after the last line that is still read,
  // before any section line.
  std::size_t insertAt = 0;
  while (insertAt < lines.size() && !IsSectionLine(lines[insertAt].text)) ++insertAt;
  const std::pair<const char*, std::int64_t> values[] = {
      {"Width", width}, {"Height", height}, {"FullScreen", fullScreen ? 1 : 0}};
  for (const auto& [name, value] : values) {
    const int index = FindKey(lines, name);
    if (index >= 0) {
      SettingsLine& line = lines[static_cast<std::size_t>(index)];
      // Indent and key are blanks and ASCII letters (the key matched), so the
      // new line is ASCII.
      const std::string_view body = TrimLeft(line.text);
      const std::string_view indent(line.text.data(), line.text.size() - body.size());
      line.text = std::string(indent) + KeyLine(TrimRight(body.substr(0, body.find('='))), value);
      line.bytes = EncodeAscii(line.text, file.encoding);
    } else {
      // A last line without a line end gets one before a line follows it.
      if (insertAt > 0 && lines[insertAt - 1].end.empty()) lines[insertAt - 1].end = newEnd;
      const std::string text = KeyLine(name, value);
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                   SettingsLine{EncodeAscii(text, file.encoding), newEnd, text});
      ++insertAt;
    }
  }
  std::string out = file.mark;
  for (const SettingsLine& line : lines) {
    out += line.bytes;
    out += line.end;
  }
  out += file.tail;
  return out;
}

Resolution WindowedSize(std::int64_t width, std::int64_t height, Resolution largestDisplay) {
  const Resolution bound = largestDisplay.width >= 1 && largestDisplay.height >= 1
                               ? largestDisplay
                               : kLargestWindowWithoutDisplay;
  if (width < 1 || height < 1 || width > bound.width || height > bound.height) {
    return {kDefaultWidth, kDefaultHeight};
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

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
  std::vector<std::string> keyLines;
  for (const SettingsKey& key : kSettingsKeys)
    keyLines.push_back(KeyLine(key.name, key.defaultValue));
  std::string why;
  WriteFileAtomically(SettingsFilePath(), NewFileText(keyLines), &why);
}

bool LoadSettingsAndOpenWindow() {
  if (SettingsFolder.empty()) InitSettingsFolder();
  std::vector<SettingsLine> lines;
  if (!SettingsFolder.empty()) {
    const std::string path = SettingsFilePath();
    std::string bytes;
    ReadResult result = ReadSettingsBytes(path, &bytes);
    if (result == ReadResult::kMissing) {
      WriteDefaultSettings();
      result = ReadSettingsBytes(path, &bytes);
    }
    if (result == ReadResult::kOk || result == ReadResult::kTooBig) {
      lines = ReadableLines(bytes, result);
    }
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
  } else {
    int dw = 0, dh = 0;
    if (!window->LargestDisplaySize(&dw, &dh)) dw = dh = 0;
    const Resolution size = WindowedSize(StoredWidth, StoredHeight, {dw, dh});
    w = size.width;
    h = size.height;
  }
  return window->Open("Plodix", w, h, fullScreen);
}

int ResolutionIndexOf(std::int64_t width) {
  for (int i = 1; i < static_cast<int>(ResolutionTable.size()); ++i) {
    if (ResolutionTable[i].width == width) return i;
  }
  return 0;
}

bool SaveDisplaySettings(int resolutionIndex, int fullScreen) {
  if (resolutionIndex < 0 || resolutionIndex >= static_cast<int>(ResolutionTable.size()))
    return false;
  const Resolution& size = ResolutionTable[static_cast<std::size_t>(resolutionIndex)];
  const int fullScreenValue = fullScreen ? 1 : 0;

  if (SettingsFolder.empty()) InitSettingsFolder();
  if (SettingsFolder.empty())
    return SaveRefused("Settings.ini", "no settings folder (HOME is not set)");
  const std::string path = SettingsFilePath();
  std::string bytes;
  switch (ReadSettingsBytes(path, &bytes)) {
    case ReadResult::kOk:
      // A file the player made read-only, or a link to something that is
      // not a settings file (a link set up wrongly), is only read.
      if (IsReadOnly(path)) return SaveRefused(path, "the file is read-only");
      if (IsLink(path) && !LooksLikeSettingsText(SplitSettingsText(bytes))) {
        return SaveRefused(path,
                           "it links to " + LinkTarget(path) + ", which is not a settings file");
      }
      break;
    case ReadResult::kTooBig:
      return SaveRefused(path, "the file is larger than 1 MiB");
    case ReadResult::kMissing:
      // The file vanished since start-up: a new one with the display keys.
      if (!MakeFolder()) return SaveRefused(path, "the settings folder cannot be made");
      bytes = NewFileText({});
      break;
    case ReadResult::kUnusable:
      return SaveRefused(path, "the file cannot be read");
  }
  std::string why;
  if (!WriteFileAtomically(
          path, RewriteDisplayKeys(bytes, size.width, size.height, fullScreenValue), &why)) {
    return SaveRefused(path, why);
  }

  if (fullScreenValue != FullScreenAtStart || resolutionIndex != ResolutionIndexOf(StoredWidth)) {
    RestartNeeded = 1;
  }
  return true;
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
