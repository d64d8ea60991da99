// Little-endian bytes written and read back: the one byte form of the replay
// files and the online messages. The writer appends fixed-size unsigned
// numbers (low byte first), varints (seven bits a byte, low group first, the
// top bit set on every byte but the last) and raw bytes. The reader checks
// every read against what is left: a read past the end answers false and
// leaves the position where it was.
// Uses: nothing else of the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plodix {

// Appends to a std::string or a std::vector<std::uint8_t>.
template <class Bytes>
class ByteWriter {
 public:
  explicit ByteWriter(Bytes& out) : out_(out) {}
  // The low n bytes of value (n = 1..8).
  void Uint(std::uint64_t value, int n) {
    for (int i = 0; i < n; ++i) Put(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void U8(std::uint8_t v) { Put(v); }
  void U16(std::uint16_t v) { Uint(v, 2); }
  void U32(std::uint32_t v) { Uint(v, 4); }
  void U64(std::uint64_t v) { Uint(v, 8); }
  void Varint(std::uint64_t value) {
    while (value >= 0x80) {
      Put(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
      value >>= 7;
    }
    Put(static_cast<std::uint8_t>(value));
  }
  void Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) Put(p[i]);
  }

 private:
  void Put(std::uint8_t byte) { out_.push_back(static_cast<typename Bytes::value_type>(byte)); }
  Bytes& out_;
};

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // n bytes (n = 1..8) as an unsigned number.
  bool Uint(int n, std::uint64_t* value) {
    if (Left() < static_cast<std::size_t>(n)) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += static_cast<std::size_t>(n);
    *value = v;
    return true;
  }
  bool U8(std::uint8_t* v) { return Narrow(1, v); }
  bool U16(std::uint16_t* v) { return Narrow(2, v); }
  bool U32(std::uint32_t* v) { return Narrow(4, v); }
  bool U64(std::uint64_t* v) { return Uint(8, v); }
  // At most ten bytes; false for one that runs past the end or past 64 bits
  // (more bytes, or a tenth byte holding more than the 64th bit), never a
  // number with its high bits dropped.
  bool Varint(std::uint64_t* value) {
    std::uint64_t v = 0;
    std::size_t at = pos_;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at >= size_) return false;
      const std::uint8_t byte = data_[at++];
      if (shift == 63 && byte > 1) return false;
      v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) {
        pos_ = at;
        *value = v;
        return true;
      }
    }
    return false;
  }
  bool Raw(void* out, std::size_t n) {
    if (Left() < n) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool Skip(std::size_t n) {
    if (Left() < n) return false;
    pos_ += n;
    return true;
  }
  std::size_t Left() const { return size_ - pos_; }
  const std::uint8_t* Here() const { return data_ + pos_; }
  bool AtEnd() const { return pos_ == size_; }

 private:
  template <class T>
  bool Narrow(int n, T* v) {
    std::uint64_t x;
    if (!Uint(n, &x)) return false;
    *v = static_cast<T>(x);
    return true;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace plodix
