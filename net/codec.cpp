/*
 * Turns network Messages into bytes and back. Encode writes the type byte and then that type's
 * fields in a fixed order, and each case of Decode reads the same fields in the same order, so a
 * field added to one must be added to the other. Decode checks every count and frame number before
 * using it, and fills *out only when the whole input is exactly one message.
 */
#include "net/codec.h"

#include <algorithm>

#include "platform/byte_io.h"

namespace plodix::net {
namespace {

using Writer = ByteWriter<std::vector<std::uint8_t>>;
using Reader = ByteReader;

// Lets every check end with "return Fail(...)"; error may be null, and the reason is then dropped.
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// A counted text: its length byte, then at most limit bytes, each outside
// printable ASCII sent as '?'.
void PutText(Writer& w, const std::string& s, std::size_t limit) {
  // The limits passed (kMaxVersionSize and kMaxTextSize) are below 256, so the count fits its
  // byte.
  const std::size_t n = std::min(s.size(), limit);
  w.U8(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[i];
    // Whether char is signed or not, a byte of 0x80 or above fails one of the two tests and goes
    // out as '?'.
    w.U8(c >= 0x20 && c < 0x7f ? static_cast<std::uint8_t>(c) : '?');
  }
}

// A counted text of at most limit printable ASCII characters.
bool GetText(Reader& r, std::size_t limit, std::string* out, std::string* error) {
  std::uint8_t n;
  if (!r.U8(&n)) return Fail(error, "truncated");
  // The count is checked against the limit before checking that that many bytes are left.
  if (n > limit) return Fail(error, "text too long");
  if (r.Left() < n) return Fail(error, "truncated");
  out->clear();
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes are inspected in place and consumed by Skip only once all of them passed.
    const std::uint8_t c = r.Here()[i];
    if (c < 0x20 || c >= 0x7f) return Fail(error, "text not printable");
    out->push_back(static_cast<char>(c));
  }
  r.Skip(n);
  return true;
}

bool FrameInRange(std::uint32_t frame, std::string* error) {
  // kMaxFrame itself is already out of range.
  if (frame < kMaxFrame) return true;
  return Fail(error, "frame number out of range");
}

}  // namespace

std::vector<std::uint8_t> Encode(const Message& m) {
  std::vector<std::uint8_t> bytes;
  Writer w(bytes);
  w.U8(static_cast<std::uint8_t>(m.type));
  switch (m.type) {
    case MessageType::kHello:
      w.U8(m.hello.protocol);
      PutText(w, m.hello.version, kMaxVersionSize);
      w.U8(m.hello.handling);
      w.U16(m.hello.repeatDelay);
      w.U16(m.hello.repeatInterval);
      break;
    case MessageType::kRefuse:
      PutText(w, m.text, kMaxTextSize);
      break;
    case MessageType::kStart:
      for (std::uint64_t v : m.random) w.U64(v);
      w.U32(m.game);
      break;
    case MessageType::kGameOver:
      w.U32(m.frame);
      w.U64(m.hash);
      break;
    case MessageType::kPing:
    case MessageType::kPong:
      w.U32(m.stamp);
      break;
    case MessageType::kRematch:
    case MessageType::kLeave:
      break;
    case MessageType::kActions: {
      const ActionRun& a = m.run;
      // Capping at kMaxActionRun (64) keeps the count within its byte and the message within
      // kMaxMessageSize: the largest kActions is 1+4+4+1+64+4+4+1+4+8 = 95 bytes.
      const std::size_t n = std::min<std::size_t>(a.actions.size(), kMaxActionRun);
      w.U32(a.game);
      w.U32(a.first);
      w.U8(static_cast<std::uint8_t>(n));
      for (std::size_t i = 0; i < n; ++i) w.U8(a.actions[i] & kActionBitsMask);
      w.U32(a.received);
      w.U32(a.frame);
      // Sent as its two's-complement byte (-3 goes out as 253); Decode casts it back.
      w.U8(static_cast<std::uint8_t>(a.lead));
      w.U32(a.hashFrame);
      // The hash is written only with a real hashFrame, so Decode decides from hashFrame whether
      // to read it.
      if (a.hashFrame != kNoHashFrame) w.U64(a.hash);
      break;
    }
  }
  return bytes;
}

bool Decode(const std::uint8_t* data, std::size_t size, Message* out, std::string* error) {
  if (!data || size == 0) return Fail(error, "empty message");
  if (size > kMaxMessageSize) return Fail(error, "message too large");
  Reader r(data, size);
  std::uint8_t type;
  // Cannot fail: size is at least 1 here.
  r.U8(&type);
  Message m;
  m.type = static_cast<MessageType>(type);
  bool ok = true;
  switch (m.type) {
    case MessageType::kHello:
      if (!r.U8(&m.hello.protocol)) return Fail(error, "truncated");
      if (!GetText(r, kMaxVersionSize, &m.hello.version, error)) return false;
      // The && chain stops at the first short read; ok false is reported as truncated below.
      ok = r.U8(&m.hello.handling) && r.U16(&m.hello.repeatDelay) && r.U16(&m.hello.repeatInterval);
      break;
    case MessageType::kRefuse:
      if (!GetText(r, kMaxTextSize, &m.text, error)) return false;
      break;
    case MessageType::kStart:
      // Once ok is false the later reads are skipped.
      for (std::uint64_t& v : m.random) ok = ok && r.U64(&v);
      ok = ok && r.U32(&m.game);
      break;
    case MessageType::kGameOver:
      ok = r.U32(&m.frame) && r.U64(&m.hash);
      // The range is checked only after a full read, so a short message reports truncated rather
      // than out of range.
      if (ok && !FrameInRange(m.frame, error)) return false;
      break;
    case MessageType::kPing:
    case MessageType::kPong:
      ok = r.U32(&m.stamp);
      break;
    case MessageType::kRematch:
    case MessageType::kLeave:
      break;
    case MessageType::kActions: {
      ActionRun& a = m.run;
      std::uint8_t n;
      if (!r.U32(&a.game) || !r.U32(&a.first) || !r.U8(&n)) return Fail(error, "truncated");
      if (n > kMaxActionRun) return Fail(error, "bad action run length");
      if (!FrameInRange(a.first, error)) return false;
      // A run may not reach past kMaxFrame: first = kMaxFrame - 10 with 20 actions is refused.
      // With first below 2^30 and n at most 64 the sum cannot overflow.
      if (a.first + n > kMaxFrame) return Fail(error, "frame number out of range");
      if (r.Left() < n) return Fail(error, "truncated");
      // Bytes are copied first and checked afterwards; on failure out is untouched.
      a.actions.assign(r.Here(), r.Here() + n);
      r.Skip(n);
      for (std::uint8_t bits : a.actions) {
        if (bits & ~kActionBitsMask) return Fail(error, "unknown action bits");
      }
      std::uint8_t lead;
      if (!r.U32(&a.received) || !r.U32(&a.frame) || !r.U8(&lead) || !r.U32(&a.hashFrame)) {
        return Fail(error, "truncated");
      }
      a.lead = static_cast<std::int8_t>(lead);
      // Unlike the other frame fields, received may equal kMaxFrame, since it counts the frames
      // before it.
      if (a.received > kMaxFrame) return Fail(error, "frame number out of range");
      if (!FrameInRange(a.frame, error)) return false;
      if (a.hashFrame != kNoHashFrame) {
        if (!FrameInRange(a.hashFrame, error)) return false;
        ok = r.U64(&a.hash);
      }
      break;
    }
    default:
      // Also catches type 0 and the retired types 4 and 5.
      return Fail(error, "unknown message type");
  }
  if (!ok) return Fail(error, "truncated");
  // Leftover bytes mean the input was not exactly one message.
  if (r.Left() != 0) return Fail(error, "trailing bytes");
  *out = std::move(m);
  return true;
}

// Every field not set here keeps its default.
Message FrameMessage(MessageType type, std::uint32_t frame, std::uint64_t hash) {
  Message m;
  m.type = type;
  m.frame = frame;
  m.hash = hash;
  return m;
}

Message StampMessage(MessageType type, std::uint32_t stamp) {
  Message m;
  m.type = type;
  m.stamp = stamp;
  return m;
}

// The run is taken by value and moved into the message.
Message ActionsMessage(ActionRun run) {
  Message m;
  m.type = MessageType::kActions;
  m.run = std::move(run);
  return m;
}

Message PlainMessage(MessageType type) {
  Message m;
  m.type = type;
  return m;
}

}  // namespace plodix::net
