// Files the game reads and writes outside its media: a bounded read of a
// regular file, a crash-safe replacement of a file, and the folder of the
// running executable. Uses the standard library and POSIX, or the wide
// character calls of Windows there: paths are UTF-8 strings inside the game
// on every system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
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
// unset), $APPDATA elsewhere; empty when there is none.
std::string AppDataFolder();

}  // namespace plodix
