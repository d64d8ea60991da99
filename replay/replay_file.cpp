/*
 * Encodes a Replay into a binary layout and decodes it back, field for field in the same order.
 * The order is: magic, format version, game version, random state, settings, mode, player kinds,
 * held keys (format 4 and later), start clock, frame count, final digest and numbers, periodic
 * digests, then the frames as run-length runs. DecodeReplay checks the range of each field and the
 * agreement of the counts, and stops at the first problem with a reason. ReadReplayFile refuses
 * non-regular or oversized files before decoding. GameDigest hashes the live match, and
 * FinalNumbers pulls both players' score, lines and level from a match.
 */
#include "replay/replay_file.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include "game/match_fields.h"
#include "game/player.h"
#include "platform/byte_io.h"
#include "platform/files.h"
#include "platform/media_file.h"

namespace plodix {

namespace {

// Eight identifying bytes at the start of every file; DecodeReplay compares all eight.
constexpr char kMagic[8] = {'P', 'L', 'O', 'D', 'I', 'X', 'R', 'P'};

}  // namespace

std::uint64_t GameDigest(std::uint16_t formatVersion) {
  Fnv64 f;
  // Formats up to 3 hash the field set kFirstMatchDigest selects, later ones the set kMatchDigest
  // selects, so an old replay is checked against the digest it was recorded with.
  f.AddMatch(TheMatch, formatVersion <= 3 ? kFirstMatchDigest : kMatchDigest);
  return f.h;
}

std::array<std::int64_t, 6> FinalNumbers(const Match& match) {
  static constexpr std::string_view kFields[] = {"score", "lines", "level"};
  std::array<std::int64_t, 6> numbers{};
  VisitMatchFields(match, [&numbers](const FieldName& name, const auto& value) {
    // Fields without an owner are match-wide and belong to neither player.
    if (name.owner.empty()) return;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
      if (name.field == kFields[i]) {
        // Fields owned by player2 go to slots 3 to 5 and those of any other owner to slots 0 to 2,
        // in the order score, lines, level; for example, player2's lines lands in slot 4.
        numbers[(name.owner == "player2" ? 3 : 0) + i] = static_cast<std::int64_t>(value);
      }
    }
  });
  return numbers;
}

std::string EncodeReplay(const Replay& r) {
  std::string out;
  ByteWriter<std::string> w(out);
  w.Raw(kMagic, sizeof kMagic);
  w.U16(r.formatVersion);
  // The length is written as one byte, so a longer game version is cut to its first 255 bytes.
  const std::size_t versionLength = std::min<std::size_t>(r.gameVersion.size(), 255);
  w.U8(static_cast<std::uint8_t>(versionLength));
  w.Raw(r.gameVersion.data(), versionLength);
  for (std::uint64_t word : r.random) w.U64(word);
  w.U32(static_cast<std::uint32_t>(r.repeatDelay));
  w.U32(static_cast<std::uint32_t>(r.repeatInterval));
  w.U32(static_cast<std::uint32_t>(r.handling));
  w.U8(r.mode);
  w.U8(r.kinds[0]);
  w.U8(r.kinds[1]);
  if (r.formatVersion >= 4) {
    // Held keys are written only for format 4 and later, matching the condition in DecodeReplay.
    for (const HeldKeys& k : r.heldKeys) HeldKeys::Each(k, [&w](std::uint8_t b) { w.U8(b); });
  }
  w.U64(static_cast<std::uint64_t>(r.startMs));
  w.U32(static_cast<std::uint32_t>(r.frames.size()));
  w.U64(r.finalDigest);
  for (std::int64_t n : r.finalNumbers) w.U64(static_cast<std::uint64_t>(n));
  w.U32(static_cast<std::uint32_t>(r.digests.size()));
  for (std::uint64_t d : r.digests) w.U64(d);
  // Runs of identical frames.
  std::string runs;
  ByteWriter<std::string> rw(runs);
  std::uint32_t runCount = 0;
  // Merges consecutive frames whose step and both actions are equal; for example, three frames of
  // step 17 with the same actions become one run (3, 17, a0, a1).
  for (std::size_t i = 0; i < r.frames.size();) {
    std::size_t j = i + 1;
    const ReplayFrame& f = r.frames[i];
    while (j < r.frames.size() && r.frames[j].step == f.step &&
           r.frames[j].actions[0] == f.actions[0] && r.frames[j].actions[1] == f.actions[1]) {
      ++j;
    }
    rw.Varint(j - i);
    rw.Varint(f.step);
    rw.U8(f.actions[0]);
    rw.U8(f.actions[1]);
    ++runCount;
    i = j;
  }
  // The run count comes before the runs, which is why the runs were built in a separate buffer and
  // are appended after it.
  w.U32(runCount);
  out += runs;
  return out;
}

bool DecodeReplay(const std::uint8_t* data, std::size_t size, Replay* r, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (size == 0) return fail("the file is empty");
  // The size limit is checked before any byte is parsed.
  if (size > kReplayMaxBytes) return fail("the file is too large to be a replay");
  ByteReader in(data, size);
  char magic[8];
  if (!in.Raw(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    return fail("not a replay of this game");
  }
  std::uint64_t v = 0;
  if (!in.Uint(2, &v)) return fail("the file is cut short");
  // Any version outside kReplayOldestFormat..kReplayFormatVersion is refused before fields whose
  // layout depends on it are read.
  if (v < kReplayOldestFormat || v > kReplayFormatVersion) return fail("a replay of another format version");
  r->formatVersion = static_cast<std::uint16_t>(v);
  if (!in.Uint(1, &v)) return fail("the file is cut short");
  r->gameVersion.assign(static_cast<std::size_t>(v), '\0');
  if (!in.Raw(r->gameVersion.data(), r->gameVersion.size())) return fail("the file is cut short");
  for (std::uint64_t& word : r->random) {
    if (!in.Uint(8, &word)) return fail("the file is cut short");
  }
  std::uint64_t delay, interval, handling, mode, k0, k1, start, frames, final;
  if (!in.Uint(4, &delay) || !in.Uint(4, &interval) || !in.Uint(4, &handling) || !in.Uint(1, &mode) ||
      !in.Uint(1, &k0) || !in.Uint(1, &k1)) {
    return fail("the file is cut short");
  }
  // Cleared so that replays of formats before 4 leave the held keys at their defaults, not at
  // whatever r held before.
  r->heldKeys = {};
  if (r->formatVersion >= 4) {
    for (HeldKeys& k : r->heldKeys) {
      std::uint64_t bytes[7];
      for (std::uint64_t& b : bytes) {
        if (!in.Uint(1, &b)) return fail("the file is cut short");
      }
      // The shift state (first) is 0 to 2, every other one a flag.
      for (int i = 0; i < 7; ++i) {
        // A shift byte of 2 passes, while any other byte of 2 fails.
        if (bytes[i] > (i == 0 ? 2u : 1u)) return fail("held keys out of range");
      }
      int i = 0;
      // Each visits the fields in the same order EncodeReplay wrote them, so each byte returns to
      // the field it came from.
      HeldKeys::Each(k, [&](std::uint8_t& field) { field = static_cast<std::uint8_t>(bytes[i++]); });
    }
  }
  if (!in.Uint(8, &start) || !in.Uint(4, &frames) || !in.Uint(8, &final)) {
    return fail("the file is cut short");
  }
  r->repeatDelay = static_cast<std::int32_t>(delay);
  r->repeatInterval = static_cast<std::int32_t>(interval);
  r->handling = static_cast<std::int32_t>(handling);
  // Stored as 32-bit unsigned and cast to signed, so a value of 2^31 or more turns negative and is
  // refused here with the rest.
  if (r->repeatDelay < 0 || r->repeatDelay > 1000 || r->repeatInterval < 0 ||
      r->repeatInterval > 500 || r->handling < 0 || r->handling > 1) {
    return fail("settings out of range");
  }
  if (mode != 1 && mode != 2) return fail("an unknown game mode");
  if (k0 > 4 || k1 > 4) return fail("an unknown player kind");
  // Bounding frames here also bounds the digest and frame buffers allocated below.
  if (frames == 0 || frames > kReplayMaxFrames) return fail("a frame count out of range");
  r->mode = static_cast<std::uint8_t>(mode);
  r->kinds[0] = static_cast<std::uint8_t>(k0);
  r->kinds[1] = static_cast<std::uint8_t>(k1);
  // Read as unsigned, so a start "before zero" is a huge number: refused.
  if (start > static_cast<std::uint64_t>(kReplayMaxClockMs)) return fail("a start clock out of range");
  r->startMs = static_cast<std::int64_t>(start);
  r->finalDigest = final;
  for (std::int64_t& n : r->finalNumbers) {
    if (!in.Uint(8, &v)) return fail("the file is cut short");
    n = static_cast<std::int64_t>(v);
  }
  std::uint64_t digestCount = 0;
  if (!in.Uint(4, &digestCount)) return fail("the file is cut short");
  // One digest at every frame index divisible by kReplayDigestEvery, starting at frame 0, so
  // exactly frames / kReplayDigestEvery rounded up.
  if (digestCount != (frames + kReplayDigestEvery - 1) / kReplayDigestEvery) {
    return fail("the digest count does not match the frames");
  }
  r->digests.assign(static_cast<std::size_t>(digestCount), 0);
  for (std::uint64_t& d : r->digests) {
    if (!in.Uint(8, &d)) return fail("the file is cut short");
  }
  std::uint64_t runs = 0;
  if (!in.Uint(4, &runs)) return fail("the file is cut short");
  // Every run holds at least one frame, so a run count above the frame count cannot describe the
  // frames.
  if (runs == 0 || runs > frames) return fail("a run count out of range");
  r->frames.clear();
  r->frames.reserve(static_cast<std::size_t>(frames));
  // The clock reading of the last frame so far: each run adds count x step,
  // which stays below 2^55 (counts below 2^23, steps below 2^32), so the
  // check itself cannot overflow.
  std::uint64_t clock = start;
  for (std::uint64_t i = 0; i < runs; ++i) {
    std::uint64_t count = 0, step = 0, a0 = 0, a1 = 0;
    if (!in.Varint(&count) || !in.Varint(&step) || !in.Uint(1, &a0) || !in.Uint(1, &a1)) {
      return fail("the file is cut short");
    }
    // Each count may fill at most the frames still missing, so the insert below never goes beyond
    // the stated total.
    if (count == 0 || count > frames - r->frames.size()) return fail("frames beyond the count");
    if (step > 0xFFFFFFFFull) return fail("a clock step out of range");
    clock += count * step;
    // Tracks the clock of the last frame so far, so no frame's reading can exceed
    // kReplayMaxClockMs during playback.
    if (clock > static_cast<std::uint64_t>(kReplayMaxClockMs)) return fail("clock readings out of range");
    ReplayFrame f;
    f.step = static_cast<std::uint32_t>(step);
    f.actions[0] = static_cast<std::uint8_t>(a0);
    f.actions[1] = static_cast<std::uint8_t>(a1);
    r->frames.insert(r->frames.end(), static_cast<std::size_t>(count), f);
  }
  // The runs ended before reaching the declared frame count.
  if (r->frames.size() != frames) return fail("fewer frames than the count");
  // Trailing bytes are refused, so each accepted file has exactly one way to read it.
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
  // is_regular_file follows links, and on an error it sets ec and returns false, so a missing path
  // fails here.
  if (!std::filesystem::is_regular_file(file, ec)) return fail("not a regular file");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // Checked only when file_size succeeded; otherwise the limit given to ReadMediaFile still bounds
  // the read.
  if (!ec && size > kReplayMaxBytes) return fail("the file is too large to be a replay");
  // The bounded reader checks again on the open file, which may have
  // changed since.
  std::vector<std::uint8_t> bytes;
  if (ReadMediaFile(path, kReplayMaxBytes, &bytes) != FileRead::kOk) return fail("cannot be read");
  return DecodeReplay(bytes.data(), bytes.size(), replay, error);
}

// Copies printable ASCII as is and writes every other byte as \x with two lowercase hex digits, so
// a newline becomes "\x0a".
std::string PrintableText(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Output stops at the first NUL, so bytes after it never appear.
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
