#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plodix {

namespace fs = std::filesystem;

BoundedRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string* bytes) {
  bytes->clear();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return BoundedRead::kMissing;
  if (ec || status.type() != fs::file_type::regular) return BoundedRead::kUnusable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return BoundedRead::kUnusable;
  const std::size_t limit = maxBytes + 1;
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
  return fs::is_symlink(fs::symlink_status(path, ec));
}

// The file a link leads to, or the path itself when it is not a link.
std::string LinkTarget(const std::string& path) {
  if (!IsSymlink(path)) return path;
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::path(path), ec);
  return ec ? path : target.string();
}

// A file the player made read-only: its owner may not write it (checked on
// the mode bits, which hold for every user, root included), or this process
// may not.
bool IsReadOnlyFile(const std::string& path) {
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
bool ReplaceFileAtomically(const std::string& linkPath, const std::string& bytes,
                           std::string* why) {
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

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

}  // namespace plodix
