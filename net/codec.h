// The messages two machines of an online game exchange, and their byte form.
// Every message is at most a few hundred bytes: a type byte, then fixed-size
// little-endian fields, with the one variable part (a short text or a run of
// frames' actions) bounded by a count checked before it is read. Decoding
// accepts exactly one well-formed message and rejects anything else with a
// reason; the caller ends the session on any rejection.
// Uses: platform/byte_io.h (the byte form).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plodix::net {

// Bumped whenever the messages or the way games run change (4: games run on
// the rollback engine, which a lockstep build cannot follow; 5: the start
// also comes as copies on the unreliable way, which a joiner of 4 would take
// for a second start; 6: the state hash covers every field of the match,
// the held keys among them, and a game starts with no key held, so a build
// of 5 would find every game out of sync).
inline constexpr std::uint8_t kProtocolVersion = 6;

// Largest message in bytes, and the bounds of its variable parts.
inline constexpr std::size_t kMaxMessageSize = 160;
inline constexpr std::size_t kMaxTextSize = 120;
inline constexpr std::size_t kMaxVersionSize = 32;
// Frames of actions one kActions message carries at most.
inline constexpr int kMaxActionRun = 64;
// Frame numbers stay below this (about 207 days at 60 frames a second).
inline constexpr std::uint32_t kMaxFrame = 1u << 30;
// The actions a message may carry: every game action but the pause menu
// (an online game does not pause; each side leaves on its own).
inline constexpr std::uint8_t kActionBitsMask = 0x7f;

enum class MessageType : std::uint8_t {
  kHello = 1,     // version and handling settings, sent by both on connecting
  kRefuse = 2,    // the settings differ: the reason, then the link closes
  kStart = 3,     // host: a game starts from this random state
  // 4 and 5 were messages of the games of earlier protocols: never sent,
  // refused as unknown.
  kPing = 6,      // round-trip probe; answered by kPong with the same stamp
  kPong = 7,
  kGameOver = 8,  // the sender saw the game end after this frame, with this hash
  kRematch = 9,   // the sender wants another game
  kLeave = 10,    // the sender leaves the session
  // Sent unreliably every frame: the sender's actions for every frame the
  // other side has not acknowledged yet, its acknowledgement of the other
  // side's frames, its own frame and, when it has one, its latest checked
  // state hash. A lost one costs nothing: the next carries the same frames.
  kActions = 11,
};

// The variable part of a kActions message. The hash is present when
// hashFrame is not kNoHashFrame.
inline constexpr std::uint32_t kNoHashFrame = 0xffffffffu;
struct ActionRun {
  std::uint32_t game = 0;             // as kStart numbers games: late copies of a past game's are told apart
  std::uint32_t first = 0;            // the frame of actions[0]
  std::vector<std::uint8_t> actions;  // 0..kMaxActionRun frames
  // The other side's frames received without a gap: all before this one.
  std::uint32_t received = 0;
  std::uint32_t frame = 0;            // the sender's next frame to run
  std::int8_t lead = 0;               // the sender's frames ahead of the other side's, as it sees them
  std::uint32_t hashFrame = kNoHashFrame;
  std::uint64_t hash = 0;
};

struct Hello {
  std::uint8_t protocol = kProtocolVersion;
  std::string version;  // printable ASCII, at most kMaxVersionSize bytes
  std::uint8_t handling = 0;
  std::uint16_t repeatDelay = 0;
  std::uint16_t repeatInterval = 0;
};

struct Message {
  MessageType type = MessageType::kLeave;
  Hello hello;                               // kHello
  std::string text;                          // kRefuse: printable ASCII
  std::array<std::uint64_t, 4> random{};     // kStart
  std::uint32_t game = 0;                    // kStart: 0 first game, 1 first rematch, ...
  std::uint32_t frame = 0;                   // kGameOver
  std::uint64_t hash = 0;                    // kGameOver
  std::uint32_t stamp = 0;                   // kPing, kPong
  ActionRun run;                             // kActions
};

// The bytes of a message. Fields outside their bounds are clipped (texts
// cut, action runs cut to kMaxActionRun, action bits masked), so what is
// sent always decodes.
std::vector<std::uint8_t> Encode(const Message& message);

// One message from exactly size bytes. False, with *error saying why, for an
// empty, oversized, truncated or overlong input, an unknown type, a text that
// is not printable ASCII, an action run of more than kMaxActionRun frames,
// action bits outside kActionBitsMask, or a frame number at or past
// kMaxFrame (kNoHashFrame aside).
bool Decode(const std::uint8_t* data, std::size_t size, Message* out, std::string* error);

// Shorthands.
Message FrameMessage(MessageType type, std::uint32_t frame, std::uint64_t hash);
Message StampMessage(MessageType type, std::uint32_t stamp);
Message PlainMessage(MessageType type);
Message ActionsMessage(ActionRun run);

}  // namespace plodix::net
