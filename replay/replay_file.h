// A recorded game as a file: enough to play the game again exactly from its
// first frame. The file holds a magic, a format version, the game's version,
// the random source's state at the start, the settings that change play
// (handling and auto-repeat), the mode, both players' kinds, the keys each
// player held as the game began, every frame's clock reading and both
// players' action flags, a digest of the game state every 60 frames and at
// the last frame, and a few readable final numbers.
//
// Layout (little-endian): "PLODIXRP", u16 format version, u8 length + the
// game's version, 4 x u64 random state, 3 x i32 repeat delay, repeat
// interval, handling, u8 mode, 2 x u8 kinds, (format 4 on) 2 x 7 u8 held
// keys (shift state, drop, turn, hold and pause latches, left and right as
// last held; player 1's first), i64 clock at the start, u32 frames, u64
// final digest, 6 x i64 final score, lines and level of each player, u32
// digest count + u64 each, u32 run count, then the runs: a varint count of
// identical frames, a varint clock step from the frame before (the first
// from the start), player 1's and player 2's action bits (bit i =
// GameAction i).
//
// Format 3 files hold no held keys (their games start with none held) and
// their digests count the rule fields only; they are read, played and
// checked as they were written.
// Uses: platform (random state), input/actions.h, game (the held keys, and
// the state the digest covers) and media.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/step.h"
#include "input/actions.h"
#include "platform/services.h"

namespace plodix {

// The format written; the oldest one still read.
inline constexpr std::uint16_t kReplayFormatVersion = 4;
inline constexpr std::uint16_t kReplayOldestFormat = 3;
inline constexpr int kReplayDigestEvery = 60;   // frames between stored digests
inline constexpr std::uint32_t kReplayMaxFrames = 24u * 60 * 60 * 60;  // a day of frames
inline constexpr std::size_t kReplayMaxBytes = 64u << 20;
// The clock readings a replay may give: the start and every reading after
// it (the start plus the steps so far) stay within 0..2^53 ms, where the
// game's timers, some of them kept as doubles, are exact and no sum can
// overflow.
inline constexpr std::int64_t kReplayMaxClockMs = std::int64_t{1} << 53;

struct ReplayFrame {
  std::uint32_t step = 0;  // ms since the frame before
  std::uint8_t actions[2] = {0, 0};
};

struct Replay {
  std::uint16_t formatVersion = kReplayFormatVersion;  // as read; written back as it is
  std::string gameVersion;
  RandomSnapshot random{};
  std::int32_t repeatDelay = 0, repeatInterval = 0, handling = 0;
  std::uint8_t mode = 0;
  std::uint8_t kinds[2] = {0, 0};
  std::array<HeldKeys, 2> heldKeys{};  // as the game began (none held in format 3)
  std::int64_t startMs = 0;
  std::vector<ReplayFrame> frames;
  std::vector<std::uint64_t> digests;  // at frames 0, 60, 120, ... (before the frame acts)
  std::uint64_t finalDigest = 0;       // at the last frame (before it acts)
  std::array<std::int64_t, 6> finalNumbers{};  // score, lines, level of player 1 then 2
};

std::string EncodeReplay(const Replay& replay);
// False with *error saying why for anything that is not a whole replay of
// a format version read here (a digest for every 60 frames as the recorder
// writes them, clock readings within 0..kReplayMaxClockMs, held keys within
// their ranges).
bool DecodeReplay(const std::uint8_t* data, std::size_t size, Replay* replay, std::string* error);
// Reads and decodes a file: only a regular file of at most kReplayMaxBytes,
// whose size is checked before anything is read.
bool ReadReplayFile(const std::string& path, Replay* replay, std::string* error);

// Text from a file made fit for a terminal: it stops at the first NUL, and
// every byte outside printable ASCII is written as \xNN.
std::string PrintableText(const std::string& text);

// A digest of the game's state as a replay of that format counts it: every
// field of the match (game/match_fields.h), as the online state hash covers
// them; format 3, the rule fields only. Allocates nothing.
std::uint64_t GameDigest(std::uint16_t formatVersion = kReplayFormatVersion);

// A replay's final numbers of a match: the fields named score, lines and
// level of player 1, then of player 2.
std::array<std::int64_t, 6> FinalNumbers(const Match& match);

}  // namespace plodix
