#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#ifdef _WIN32
// The shell's known folders need the user-interface declarations that the
// rest of the game leaves out (their DrawText macro clashes with its own).
#undef NOUSER
#include <windows.h>
#include <shlobj.h>
#include <cwchar>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plodix {

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& utf8) {
#ifdef _WIN32
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return fs::path(utf8);
#endif
}

std::string PathToUtf8(const fs::path& path) {
#ifdef _WIN32
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.string();
#endif
}

std::FILE* OpenFileUtf8(const std::string& path, const char* mode) {
#ifdef _WIN32
  const std::wstring wideMode(mode, mode + std::strlen(mode));
  return ::_wfopen(PathFromUtf8(path).c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

std::string AppDataFolder() {
#ifdef _WIN32
  // The variable first, as it is what the player (and a test) can point
  // elsewhere; the known folder when it is unset or relative (which would
  // put the settings under whatever folder the game was started from).
  if (const wchar_t* value = ::_wgetenv(L"APPDATA");
      value && *value && fs::path(value).is_absolute()) {
    return PathToUtf8(fs::path(value));
  }
  PWSTR known = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known))) {
    folder = PathToUtf8(fs::path(known));
  }
  ::CoTaskMemFree(known);
  return folder;
#else
  // A relative one is refused, as a relative $XDG_CONFIG_HOME is.
  const char* value = std::getenv("APPDATA");
  return value && *value == '/' ? value : "";
#endif
}

std::string UserConfigFolder() {
  auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  std::string base = AppDataFolder();
  const std::string xdg = env("XDG_CONFIG_HOME");
  if (base.empty() && !xdg.empty() && PathFromUtf8(xdg).is_absolute()) base = xdg;
  if (base.empty()) {
    const std::string home = env("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  if (base.back() != '/') base += '/';
  return base;
}

BoundedRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string* bytes) {
  bytes->clear();
  std::error_code ec;
  const fs::path file = PathFromUtf8(path);
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return BoundedRead::kMissing;
  if (ec || status.type() != fs::file_type::regular) return BoundedRead::kUnusable;
  std::ifstream in(file, std::ios::binary);
  if (!in) return BoundedRead::kUnusable;
  const std::size_t limit = maxBytes + 1;
  const std::uintmax_t size = fs::file_size(file, ec);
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
    return BoundedRead::kUnusable;
  }
  if (bytes->size() > maxBytes) {
    bytes->resize(maxBytes);
    return BoundedRead::kTooBig;
  }
  return BoundedRead::kOk;
}

bool IsSymlink(const std::string& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(PathFromUtf8(path), ec));
}

// The file a link leads to, or the path itself when it is not a link.
std::string LinkTarget(const std::string& path) {
  if (!IsSymlink(path)) return path;
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(PathFromUtf8(path), ec);
  return ec ? path : PathToUtf8(target);
}

// A file the player made read-only: its owner may not write it (checked on
// the mode bits, which hold for every user, root included), or this process
// may not.
bool IsReadOnlyFile(const std::string& path) {
  std::error_code ec;
  const fs::perms perms = fs::status(PathFromUtf8(path), ec).permissions();
  if (ec) return false;
  if ((perms & fs::perms::owner_write) == fs::perms::none) return true;
#ifndef _WIN32
  return ::access(path.c_str(), W_OK) != 0;
#else
  return false;
#endif
}

namespace {

#ifndef _WIN32
// Writes bytes to a new temporary file of its own beside path, flushed to the
// disk: path + ".tmp-XXXXXX", created exclusively (mkostemp opens with
// O_CREAT | O_EXCL, which fails on any existing path, links included, so
// nothing placed there beforehand is followed or overwritten, and two games
// saving at once never share a temporary file). The ".tmp-" marker keeps the
// name apart from any file a player keeps beside it (a
// "Records.json.backup"), so stale temporaries can be told apart. The file
// takes the permissions of the one at path when keepMode and there is one,
// else those of any newly created file. *temp: its name.
bool WriteTemporary(const std::string& path, const std::string& bytes, bool keepMode,
                    std::string* temp, std::string* why) {
  *temp = path + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
  if (fd < 0) {
    *why = std::string("no temporary file: ") + std::strerror(errno);
    return false;
  }
  struct stat old;
  mode_t mode;
  if (keepMode && ::stat(path.c_str(), &old) == 0) {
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
  if (error) {
    ::unlink(temp->c_str());
    *why = std::strerror(error);
    return false;
  }
  return true;
}

// Makes a new name in path's folder durable.
void SyncFolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
#ifdef __EMSCRIPTEN__
  // In a web page the disk is memory: the page (web/index.html) copies the
  // settings folder on to the browser's persistent storage.
  EM_ASM({ if (Module.plodixSyncFiles) Module.plodixSyncFiles(); });
#endif
}

// Gives the temporary file the name path when no file has it: 1 when done,
// 0 when the name is taken (left as it was), -1 on another error (errno).
int TakeNewName(const std::string& temp, const std::string& path) {
  // A second link to the file fails on any existing name, links included.
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 1;
  }
  if (errno == EEXIST) return 0;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS &&
      errno != EMLINK) {
    return -1;
  }
  // A file system without links: the name is made first, exclusively, as an
  // empty file of this game's own, and the temporary then moved over it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? 0 : -1;
  ::close(fd);
  if (std::rename(temp.c_str(), path.c_str()) == 0) return 1;
  const int error = errno;
  ::unlink(path.c_str());
  errno = error;
  return -1;
}
#else
// The text of a system error code, without its closing full stop.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8 = text ? PathToUtf8(fs::path(text)) : "error " + std::to_string(code);
  ::LocalFree(text);
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == '.'))
    utf8.pop_back();
  return utf8;
}

// Writes bytes to a new file of its own next to target, created exclusively
// (never an existing path) and flushed to the disk: target + "." + the
// process number + "-" + the tick count. *temp: its name.
bool WriteTemporary(const std::wstring& target, const std::string& bytes, std::wstring* temp,
                    std::string* why) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    *temp = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(::GetTickCount64() + attempt);
    file = ::CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    *why = "no temporary file: " + SystemMessage(::GetLastError());
    return false;
  }
  DWORD error = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      error = ::GetLastError();
      break;
    }
    done += written;
  }
  if (!error && !::FlushFileBuffers(file)) error = ::GetLastError();
  if (!::CloseHandle(file) && !error) error = ::GetLastError();
  if (error) {
    ::DeleteFileW(temp->c_str());
    *why = SystemMessage(error);
    return false;
  }
  return true;
}
#endif

}  // namespace

// Replaces the file at path with bytes so that it is never left half-written:
// the bytes go to a new temporary file in the same folder, reach the disk,
// and only then take the file's place. On any failure the old file stays as
// it was and *why says what went wrong.
// A settings file that is a symbolic link (kept with the user's other
// configuration files elsewhere) is replaced at the link's target, so the link
// survives.
bool ReplaceFileAtomically(const std::string& linkPath, const std::string& bytes,
                           std::string* why) {
  const std::string path = LinkTarget(linkPath);
#ifndef _WIN32
  // The new file keeps the permissions of the one it replaces.
  std::string temp;
  if (!WriteTemporary(path, bytes, true, &temp, why)) return false;
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    *why = std::strerror(error);
    return false;
  }
  // Make the rename itself durable.
  SyncFolderOf(path);
  return true;
#else
  // Moved over the old file in one step that is itself written through
  // before returning.
  const std::wstring target = PathFromUtf8(path).wstring();
  std::wstring temp;
  if (!WriteTemporary(target, bytes, &temp, why)) return false;
  if (!::MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    *why = SystemMessage(error);
    return false;
  }
  return true;
#endif
}

std::string WriteNewFile(const std::string& folder, const std::function<std::string(int)>& nameFor,
                         int names, const std::string& bytes, std::string* why) {
  auto pathOf = [&](int n) { return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(nameFor(n))); };
  if (names < 1) {
    *why = "no name to take";
    return {};
  }
#ifndef _WIN32
  std::string temp;
  if (!WriteTemporary(pathOf(1), bytes, false, &temp, why)) return {};
  for (int n = 1; n <= names; ++n) {
    const std::string path = pathOf(n);
    const int took = TakeNewName(temp, path);
    if (took == 1) {
      SyncFolderOf(path);
      return path;
    }
    if (took < 0) {
      *why = std::strerror(errno);
      ::unlink(temp.c_str());
      return {};
    }
  }
  ::unlink(temp.c_str());
#else
  std::wstring temp;
  if (!WriteTemporary(PathFromUtf8(pathOf(1)).wstring(), bytes, &temp, why)) return {};
  for (int n = 1; n <= names; ++n) {
    const std::string path = pathOf(n);
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name taken.
    if (::MoveFileExW(temp.c_str(), PathFromUtf8(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
      return path;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
      *why = SystemMessage(error);
      ::DeleteFileW(temp.c_str());
      return {};
    }
  }
  ::DeleteFileW(temp.c_str());
#endif
  *why = "every name from " + nameFor(1) + " to " + nameFor(names) + " is taken";
  return {};
}

std::string FileOfReplacementTemporary(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  const std::string tail = fileName.substr(dot + 1);
  auto isAlnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // "tmp-" and mkostemp's six letters or digits.
  const bool posixForm = tail.size() == 10 && tail.compare(0, 4, "tmp-") == 0 &&
                         std::all_of(tail.begin() + 4, tail.end(), isAlnum);
  // The process number and the tick count, both decimal.
  const std::size_t dash = tail.find('-');
  const bool windowsForm =
      dash != std::string::npos && dash > 0 && dash + 1 < tail.size() && tail.size() <= 42 &&
      std::all_of(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(dash), isDigit) &&
      std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(dash) + 1, tail.end(), isDigit);
  return posixForm || windowsForm ? fileName.substr(0, dot) : std::string();
}

int RemoveStaleTemporaries(const std::string& folder,
                           const std::function<bool(const std::string&)>& isOurs,
                           fs::file_time_type before) {
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(PathFromUtf8(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    // Links and folders are never ours: only a file the save itself made.
    std::error_code statEc;
    if (!fs::is_regular_file(it->symlink_status(statEc)) || statEc) continue;
    const std::string base = FileOfReplacementTemporary(PathToUtf8(it->path().filename()));
    if (base.empty() || !isOurs(base)) continue;
    const fs::file_time_type written = fs::last_write_time(it->path(), statEc);
    if (statEc || written >= before) continue;
    stale.push_back(it->path());
  }
  int removed = 0;
  for (const fs::path& path : stale) removed += fs::remove(path, ec) ? 1 : 0;
  return removed;
}

FileLock::FileLock(const std::string& path, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
#ifndef _WIN32
  // Never through a link: the lock file is made here, beside the file it
  // guards, or not at all.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) {
    // A link, a folder, a file this process may not open, a read-only file
    // system: waiting changes none of these.
    const int e = errno;
    unusable_ = e == ELOOP || e == EISDIR || e == EACCES || e == EPERM || e == EROFS ||
                e == ENOTDIR || e == ENXIO;
    why_ = std::string("the lock file ") + path + " cannot be opened: " + std::strerror(e);
    return;
  }
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      // A file system that keeps no such locks.
      unusable_ = errno == EINVAL || errno == EOPNOTSUPP || errno == ENOTSUP;
      why_ = std::string("the lock file ") + path + " cannot be locked: " + std::strerror(errno);
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
#else
  const HANDLE file =
      ::CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A folder, a file this process may not open, a write-protected disk.
    const DWORD error = ::GetLastError();
    unusable_ = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
                error == ERROR_DIRECTORY;
    why_ = "the lock file " + path + " cannot be opened: " + SystemMessage(error);
    return;
  }
  handle_ = file;
  for (;;) {
    OVERLAPPED at{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      held_ = true;
      return;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION) {
      why_ = "the lock file " + path + " cannot be locked: " + SystemMessage(error);
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    ::Sleep(5);
  }
#endif
  busy_ = true;
  if (timeoutMs <= 0) {
    why_ = "another game holds " + path + " locked";
  } else {
    why_ = "another game kept " + path + " locked for over " +
           (timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s"
                                  : std::to_string(timeoutMs) + " ms");
  }
}

FileLock::~FileLock() {
#ifndef _WIN32
  // Closing the only descriptor of the open file lets go of the lock.
  if (fd_ >= 0) ::close(fd_);
#else
  if (handle_) {
    if (held_) {
      OVERLAPPED at{};
      ::UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &at);
    }
    ::CloseHandle(static_cast<HANDLE>(handle_));
  }
#endif
}

std::filesystem::path ExecutableFolder() {
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return fs::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
#endif
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

}  // namespace plodix
