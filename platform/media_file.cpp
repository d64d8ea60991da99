/*
 * Reads a media file whole into a byte vector, refusing anything that is not a regular file or is
 * larger than maxBytes, and charges or returns media bytes against the platform's budget. On
 * Windows the path's status is checked before an ifstream reads it. On POSIX the file is opened
 * first and the checks run on that open descriptor, so they apply to the very file then read.
 */
#include "platform/media_file.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plodix {

#ifdef _WIN32

FileRead ReadMediaFile(const std::string& path, std::size_t maxBytes,
                       std::vector<std::uint8_t>* out) {
  namespace fs = std::filesystem;
  out->clear();
  std::error_code ec;
  const fs::path file = PathFromUtf8(path);
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) return FileRead::kMissing;
  if (ec || status.type() != fs::file_type::regular) return FileRead::kRefused;
  std::ifstream in(file, std::ios::binary);
  if (!in) return FileRead::kRefused;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    // Written as a subtraction so the sum cannot overflow, since out->size() never passes
    // maxBytes: with maxBytes 100000, a first chunk of 65536 and then one of 40000, 40000 > 34464
    // refuses the file.
    if (n > maxBytes - out->size()) {
      out->clear();
      return FileRead::kRefused;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  if (in.bad()) {
    out->clear();
    return FileRead::kRefused;
  }
  return FileRead::kOk;
}

#else

namespace {

// Closes the descriptor on every return below, including the refusals.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FileRead ReadMediaFile(const std::string& path, std::size_t maxBytes,
                       std::vector<std::uint8_t>* out) {
  out->clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  // Only a missing file is kMissing; any other failure to open is a refusal.
  if (file.fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kRefused;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    return FileRead::kRefused;
  }
  out->reserve(static_cast<std::size_t>(info.st_size));
  // Read to the end, not to the size asked: the file may change meanwhile.
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || static_cast<std::size_t>(n) > maxBytes - out->size()) {
      out->clear();
      out->shrink_to_fit();
      return FileRead::kRefused;
    }
    // A read of 0 bytes is the end of the file.
    if (n == 0) return FileRead::kOk;
    out->insert(out->end(), chunk, chunk + n);
  }
}

#endif

// The result is whatever the budget's Take returns for this many bytes.
bool TakeMediaBytes(std::uint64_t bytes) {
  return Plat().budget->Take(bytes);
}

void GiveBackMediaBytes(std::uint64_t bytes) {
  Plat().budget->GiveBack(bytes);
}

}  // namespace plodix
