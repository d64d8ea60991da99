#include "replay/replay_file.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "game/player.h"
#include "media/media.h"
#include "platform/files.h"
#include "platform/media_file.h"

namespace plodix {

namespace {

constexpr char kMagic[8] = {'P', 'L', 'O', 'D', 'I', 'X', 'R', 'P'};

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Get(std::uint64_t* value, int bytes) {
    if (size_ - at_ < static_cast<std::size_t>(bytes)) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(data_[at_ + i]) << (8 * i);
    at_ += static_cast<std::size_t>(bytes);
    *value = v;
    return true;
  }
  bool Varint(std::uint64_t* value) {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= size_) return false;
      const std::uint8_t byte = data_[at_++];
      v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) {
        *value = v;
        return true;
      }
    }
    return false;
  }
  bool Bytes(void* out, std::size_t n) {
    if (size_ - at_ < n) return false;
    std::memcpy(out, data_ + at_, n);
    at_ += n;
    return true;
  }
  bool AtEnd() const { return at_ == size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Fnv {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  }
};

// What a settled cell shows: 0 empty, 1..7 a piece, 8 garbage, 9 other.
int CellCode(const Cell& cell) {
  if (!cell.sprite) return 0;
  if (cell.sprite == GarbageCellSprite) return 8;
  for (int id = 0; id < kPieceCount; ++id) {
    if (cell.sprite == CellSprites[id]) return id + 1;
  }
  return 9;
}

}  // namespace

std::uint8_t PackActions(const ActionRecord& actions) {
  std::uint8_t bits = 0;
  for (int i = 0; i < kGameActionCount; ++i) {
    if (actions.flags[i]) bits = static_cast<std::uint8_t>(bits | (1u << i));
  }
  return bits;
}

ActionRecord UnpackActions(std::uint8_t bits) {
  ActionRecord actions;
  for (int i = 0; i < kGameActionCount; ++i) actions.flags[i] = (bits >> i) & 1u;
  return actions;
}

std::uint64_t GameDigest() {
  Fnv f;
  f.Add(static_cast<std::uint64_t>(GameMode));
  f.Add(static_cast<std::uint64_t>(GameState));
  for (const PlayerState* p : {&Player1, &Player2}) {
    for (int c = 0; c < kWellColumns; ++c) {
      std::uint64_t column = 0;
      for (int r = 0; r < kGridRows; ++r) column = column * 10 + static_cast<std::uint64_t>(CellCode(p->board[c][r]));
      f.Add(column);
      f.Add(static_cast<std::uint64_t>(CellCode(p->board[c][0])));
    }
    f.Add(p->pieceId);
    f.Add(static_cast<std::uint64_t>(static_cast<std::uint8_t>(p->pieceX)));
    f.Add(static_cast<std::uint64_t>(static_cast<std::uint8_t>(p->pieceY)));
    for (int i = 0; i < 4; ++i) f.Add(static_cast<std::uint64_t>((p->cells.x[i] + 8) * 16 + p->cells.y[i] + 8));
    f.Add(static_cast<std::uint64_t>(static_cast<std::uint8_t>(p->holdId)));
    f.Add(static_cast<std::uint64_t>(p->score));
    f.Add(static_cast<std::uint64_t>(p->lines));
    f.Add(p->level);
    f.Add(static_cast<std::uint64_t>(p->garbageIn));
    f.Add(p->clearing);
    std::uint32_t combo = 0;
    std::memcpy(&combo, &p->comboBonus, sizeof combo);
    f.Add(combo);
    f.Add(p->queue.size());
    for (std::uint8_t id : p->queue) f.Add(id);
  }
  return f.h;
}

std::string EncodeReplay(const Replay& r) {
  std::string out(kMagic, sizeof kMagic);
  Put(out, kReplayFormatVersion, 2);
  const std::size_t versionLength = std::min<std::size_t>(r.gameVersion.size(), 255);
  Put(out, versionLength, 1);
  out.append(r.gameVersion, 0, versionLength);
  for (std::uint64_t word : r.random) Put(out, word, 8);
  Put(out, static_cast<std::uint32_t>(r.repeatDelay), 4);
  Put(out, static_cast<std::uint32_t>(r.repeatInterval), 4);
  Put(out, static_cast<std::uint32_t>(r.handling), 4);
  Put(out, r.mode, 1);
  Put(out, r.kinds[0], 1);
  Put(out, r.kinds[1], 1);
  Put(out, static_cast<std::uint64_t>(r.startMs), 8);
  Put(out, r.frames.size(), 4);
  Put(out, r.finalDigest, 8);
  for (std::int64_t n : r.finalNumbers) Put(out, static_cast<std::uint64_t>(n), 8);
  Put(out, r.digests.size(), 4);
  for (std::uint64_t d : r.digests) Put(out, d, 8);
  // Runs of identical frames.
  std::string runs;
  std::uint32_t runCount = 0;
  for (std::size_t i = 0; i < r.frames.size();) {
    std::size_t j = i + 1;
    const ReplayFrame& f = r.frames[i];
    while (j < r.frames.size() && r.frames[j].step == f.step &&
           r.frames[j].actions[0] == f.actions[0] && r.frames[j].actions[1] == f.actions[1]) {
      ++j;
    }
    PutVarint(runs, j - i);
    PutVarint(runs, f.step);
    runs.push_back(static_cast<char>(f.actions[0]));
    runs.push_back(static_cast<char>(f.actions[1]));
    ++runCount;
    i = j;
  }
  Put(out, runCount, 4);
  out += runs;
  return out;
}

bool DecodeReplay(const std::uint8_t* data, std::size_t size, Replay* r, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (size == 0) return fail("the file is empty");
  if (size > kReplayMaxBytes) return fail("the file is too large to be a replay");
  Reader in(data, size);
  char magic[8];
  if (!in.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    return fail("not a replay of this game");
  }
  std::uint64_t v = 0;
  if (!in.Get(&v, 2)) return fail("the file is cut short");
  if (v != kReplayFormatVersion) return fail("a replay of another format version");
  if (!in.Get(&v, 1)) return fail("the file is cut short");
  r->gameVersion.assign(static_cast<std::size_t>(v), '\0');
  if (!in.Bytes(r->gameVersion.data(), r->gameVersion.size())) return fail("the file is cut short");
  for (std::uint64_t& word : r->random) {
    if (!in.Get(&word, 8)) return fail("the file is cut short");
  }
  std::uint64_t delay, interval, handling, mode, k0, k1, start, frames, final;
  if (!in.Get(&delay, 4) || !in.Get(&interval, 4) || !in.Get(&handling, 4) || !in.Get(&mode, 1) ||
      !in.Get(&k0, 1) || !in.Get(&k1, 1) || !in.Get(&start, 8) || !in.Get(&frames, 4) ||
      !in.Get(&final, 8)) {
    return fail("the file is cut short");
  }
  r->repeatDelay = static_cast<std::int32_t>(delay);
  r->repeatInterval = static_cast<std::int32_t>(interval);
  r->handling = static_cast<std::int32_t>(handling);
  if (r->repeatDelay < 0 || r->repeatDelay > 1000 || r->repeatInterval < 0 ||
      r->repeatInterval > 500 || r->handling < 0 || r->handling > 1) {
    return fail("settings out of range");
  }
  if (mode != 1 && mode != 2) return fail("an unknown game mode");
  if (k0 > 4 || k1 > 4) return fail("an unknown player kind");
  if (frames == 0 || frames > kReplayMaxFrames) return fail("a frame count out of range");
  r->mode = static_cast<std::uint8_t>(mode);
  r->kinds[0] = static_cast<std::uint8_t>(k0);
  r->kinds[1] = static_cast<std::uint8_t>(k1);
  // Read as unsigned, so a start "before zero" is a huge number: refused.
  if (start > static_cast<std::uint64_t>(kReplayMaxClockMs)) return fail("a start clock out of range");
  r->startMs = static_cast<std::int64_t>(start);
  r->finalDigest = final;
  for (std::int64_t& n : r->finalNumbers) {
    if (!in.Get(&v, 8)) return fail("the file is cut short");
    n = static_cast<std::int64_t>(v);
  }
  std::uint64_t digestCount = 0;
  if (!in.Get(&digestCount, 4)) return fail("the file is cut short");
  if (digestCount != (frames + kReplayDigestEvery - 1) / kReplayDigestEvery) {
    return fail("the digest count does not match the frames");
  }
  r->digests.assign(static_cast<std::size_t>(digestCount), 0);
  for (std::uint64_t& d : r->digests) {
    if (!in.Get(&d, 8)) return fail("the file is cut short");
  }
  std::uint64_t runs = 0;
  if (!in.Get(&runs, 4)) return fail("the file is cut short");
  if (runs == 0 || runs > frames) return fail("a run count out of range");
  r->frames.clear();
  r->frames.reserve(static_cast<std::size_t>(frames));
  // The clock reading of the last frame so far: each run adds count x step,
  // which stays below 2^55 (counts below 2^23, steps below 2^32), so the
  // check itself cannot overflow.
  std::uint64_t clock = start;
  for (std::uint64_t i = 0; i < runs; ++i) {
    std::uint64_t count = 0, step = 0, a0 = 0, a1 = 0;
    if (!in.Varint(&count) || !in.Varint(&step) || !in.Get(&a0, 1) || !in.Get(&a1, 1)) {
      return fail("the file is cut short");
    }
    if (count == 0 || count > frames - r->frames.size()) return fail("frames beyond the count");
    if (step > 0xFFFFFFFFull) return fail("a clock step out of range");
    clock += count * step;
    if (clock > static_cast<std::uint64_t>(kReplayMaxClockMs)) return fail("clock readings out of range");
    ReplayFrame f;
    f.step = static_cast<std::uint32_t>(step);
    f.actions[0] = static_cast<std::uint8_t>(a0);
    f.actions[1] = static_cast<std::uint8_t>(a1);
    r->frames.insert(r->frames.end(), static_cast<std::size_t>(count), f);
  }
  if (r->frames.size() != frames) return fail("fewer frames than the count");
  if (!in.AtEnd()) return fail("data after the last frame");
  return true;
}

bool ReadReplayFile(const std::string& path, Replay* replay, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Only a regular file (or a link to one): a folder, a FIFO or a device is
  // refused at once rather than read or waited on, and a file too large is
  // refused by its size before a byte of it is read.
  std::error_code ec;
  const std::filesystem::path file = PathFromUtf8(path);
  if (!std::filesystem::is_regular_file(file, ec)) return fail("not a regular file");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size > kReplayMaxBytes) return fail("the file is too large to be a replay");
  // The bounded reader checks again on the open file, which may have
  // changed since.
  std::vector<std::uint8_t> bytes;
  if (ReadMediaFile(path, kReplayMaxBytes, &bytes) != FileRead::kOk) return fail("cannot be read");
  return DecodeReplay(bytes.data(), bytes.size(), replay, error);
}

std::string PrintableText(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

}  // namespace plodix
