// Reading media files whole, with a size bound, and the budget of decoded
// media the game holds at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plodix {

enum class FileRead {
  kOk,
  kMissing,  // no such file
  kRefused,  // not a regular file (a folder, a FIFO, a device or a link to
             // one), larger than the bound, or unreadable
};

// Reads the whole file at path into out when it is a regular file of at most
// maxBytes bytes. The file is opened without blocking and checked on the open
// descriptor, so a FIFO, a device (/dev/zero, /dev/urandom) or a link to one
// is refused at once instead of being waited on or read forever; a file that
// grows past maxBytes while it is read is refused too. out is empty unless
// the result is kOk.
FileRead ReadMediaFile(const std::string& path, std::size_t maxBytes,
                       std::vector<std::uint8_t>* out);

// The decoded media (texture pixels, converted sounds) held at once. A loader
// takes the bytes of a picture or sound before it decodes it and leaves the
// file out when they do not fit; freeing gives them back.
class MediaBudget {
 public:
  // 64 MiB: the game's own media hold 22.7 MiB decoded (16.4 MiB of
  // pictures and font atlases, 6.3 MiB of sounds as 16-bit stereo).
  static constexpr std::uint64_t kDefaultLimit = std::uint64_t{64} << 20;

  explicit MediaBudget(std::uint64_t limit = kDefaultLimit) : limit_(limit) {}
  // False, and nothing taken, when bytes do not fit beside what is held.
  bool Take(std::uint64_t bytes) {
    if (bytes > limit_ - held_) return false;
    held_ += bytes;
    return true;
  }
  void GiveBack(std::uint64_t bytes) { held_ -= bytes < held_ ? bytes : held_; }
  std::uint64_t Held() const { return held_; }

 private:
  std::uint64_t limit_;
  std::uint64_t held_ = 0;
};

// Take and give back through the budget of the platform in use (Plat());
// the silent platform's budget has no limit, so only the per-file bounds
// apply there.
bool TakeMediaBytes(std::uint64_t bytes);
void GiveBackMediaBytes(std::uint64_t bytes);

}  // namespace plodix
