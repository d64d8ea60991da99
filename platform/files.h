// Files the game reads and writes outside its media: a bounded read of a
// regular file, a crash-safe replacement of a file, and the folder of the
// running executable. Uses the standard library and POSIX, or the wide
// character calls of Windows there: paths are UTF-8 strings inside the game
// on every system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace plodix {

enum class BoundedRead {
  kOk,
  kTooBig,    // larger than the bound: only its first maxBytes bytes were read
  kMissing,   // no such file
  kUnusable,  // not a regular file (a folder, a device), or unreadable
};

// Reads the file at path when it is a regular file: all of it, or only its
// first maxBytes bytes (kTooBig) when it is larger, so a huge file costs no
// more than the bound. bytes is empty unless the result is kOk or kTooBig.
// (Media files go through ReadMediaFile instead, which refuses a file over
// its bound and never waits on a FIFO.)
BoundedRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string* bytes);

// Whether path itself is a symbolic link.
bool IsSymlink(const std::string& path);
// The file a link leads to, or the path itself when it is not a link.
std::string LinkTarget(const std::string& path);
// A file made read-only: its owner may not write it (checked on the mode
// bits, which hold for every user, root included), or this process may not.
bool IsReadOnlyFile(const std::string& path);

// Replaces the file at path with bytes so that it is never left half-written:
// the bytes go to a new temporary file of its own in the same folder, reach
// the disk, and only then take the file's place; the rename is made durable
// too. The new file keeps the old one's permissions. A path that is a
// symbolic link is replaced at the link's target, so the link survives. On
// any failure the old file stays as it was, false is returned and *why says
// what went wrong.
[[nodiscard]] bool ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                                         std::string* why);

// Writes bytes to a new file in folder under the first of the names
// nameFor(1) ... nameFor(names) that no file has, never in place of one,
// however many processes save there at once: the bytes go to a temporary
// file of their own that reach the disk, then take the name only if it is
// free (a second link to it, or on Windows a move that does not replace),
// else the next. The path written, or empty with *why saying what went wrong
// (nothing is left behind then).
[[nodiscard]] std::string WriteNewFile(const std::string& folder,
                                       const std::function<std::string(int)>& nameFor, int names,
                                       const std::string& bytes, std::string* why);

// The file that a temporary of ReplaceFileAtomically (or WriteNewFile) was
// to replace: "Records.json" for "Records.json.a1B2c3" (the form made on POSIX systems)
// or "Records.json.1234-5678" (the form made on Windows); empty for any
// other name.
std::string FileOfReplacementTemporary(const std::string& fileName);

// Removes the temporaries of ReplaceFileAtomically and WriteNewFile that a
// process killed while saving left in folder: regular files only, named after a file that
// isOurs accepts, and last written before `before` (so a save running in
// another process at this moment is left alone). The number removed.
int RemoveStaleTemporaries(const std::string& folder,
                           const std::function<bool(const std::string&)>& isOurs,
                           std::filesystem::file_time_type before);

// An exclusive lock on the file at path, held until the object goes, shared
// by every process that locks that path (flock on POSIX, LockFileEx on
// Windows); a process that ends however it ends lets go of it. The lock file
// is made when missing and never removed: removing it would let a later
// process lock a new file of the same name while another holds the old one.
class FileLock {
 public:
  // Waits at most timeoutMs for another holder to let go (0: tries once).
  FileLock(const std::string& path, int timeoutMs);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }
  // Not held because another holder kept it: a later try may get it.
  bool busy() const { return busy_; }
  // Not held because the lock file itself cannot serve (a link, a folder, a
  // file this process may not open, a file system without such locks): no
  // later try will get it either.
  bool unusable() const { return unusable_; }
  // Why the lock is not held.
  const std::string& why() const { return why_; }

 private:
  bool held_ = false;
  bool busy_ = false;
  bool unusable_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::string why_;
};

// The folder of the running executable, or empty when it cannot be found.
std::filesystem::path ExecutableFolder();

// A path from a UTF-8 string, and back. On Windows the path holds wide
// characters and a plain string would be read in the ANSI code page; on other
// systems both are the bytes as they are.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// std::fopen of a UTF-8 path (_wfopen on Windows).
std::FILE* OpenFileUtf8(const std::string& path, const char* mode);

// The user's roaming application data folder in UTF-8, without a trailing
// separator: %APPDATA% on Windows (the known folder when the variable is
// unset or relative), an absolute $APPDATA elsewhere; empty when there is
// none. A relative one is refused as a relative $XDG_CONFIG_HOME is: it
// would put the settings under whatever folder the game started in.
std::string AppDataFolder();

// The folder where programs keep the user's settings, in UTF-8 with forward
// slashes and a trailing one: AppDataFolder() when there is one, else an
// absolute $XDG_CONFIG_HOME (a relative one is invalid and ignored, as for
// every program following the XDG base directory rules), else
// $HOME/.config; empty when none is known.
std::string UserConfigFolder();

}  // namespace plodix
