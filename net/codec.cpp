#include "net/codec.h"

#include <algorithm>

namespace plodix::net {
namespace {

class Writer {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint16_t v) { Uint(v, 2); }
  void U32(std::uint32_t v) { Uint(v, 4); }
  void U64(std::uint64_t v) { Uint(v, 8); }
  void Text(const std::string& s, std::size_t limit) {
    const std::size_t n = std::min(s.size(), limit);
    U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      const char c = s[i];
      U8(c >= 0x20 && c < 0x7f ? static_cast<std::uint8_t>(c) : '?');
    }
  }
  std::vector<std::uint8_t> bytes;

 private:
  void Uint(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool U8(std::uint8_t* v) {
    std::uint64_t x;
    if (!Uint(1, &x)) return false;
    *v = static_cast<std::uint8_t>(x);
    return true;
  }
  bool U16(std::uint16_t* v) {
    std::uint64_t x;
    if (!Uint(2, &x)) return false;
    *v = static_cast<std::uint16_t>(x);
    return true;
  }
  bool U32(std::uint32_t* v) {
    std::uint64_t x;
    if (!Uint(4, &x)) return false;
    *v = static_cast<std::uint32_t>(x);
    return true;
  }
  bool U64(std::uint64_t* v) { return Uint(8, v); }
  // A counted text of at most limit printable ASCII characters.
  bool Text(std::size_t limit, std::string* out, std::string* error) {
    std::uint8_t n;
    if (!U8(&n)) return Fail(error, "truncated");
    if (n > limit) return Fail(error, "text too long");
    if (size_ - pos_ < n) return Fail(error, "truncated");
    out->clear();
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t c = data_[pos_ + i];
      if (c < 0x20 || c >= 0x7f) return Fail(error, "text not printable");
      out->push_back(static_cast<char>(c));
    }
    pos_ += n;
    return true;
  }
  std::size_t Left() const { return size_ - pos_; }
  const std::uint8_t* Here() const { return data_ + pos_; }
  void Skip(std::size_t n) { pos_ += n; }
  static bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
  }

 private:
  bool Uint(int n, std::uint64_t* v) {
    if (size_ - pos_ < static_cast<std::size_t>(n)) return false;
    std::uint64_t x = 0;
    for (int i = 0; i < n; ++i) x |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += n;
    *v = x;
    return true;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool FrameInRange(std::uint32_t frame, std::string* error) {
  if (frame < kMaxFrame) return true;
  return Reader::Fail(error, "frame number out of range");
}

}  // namespace

std::vector<std::uint8_t> Encode(const Message& m) {
  Writer w;
  w.U8(static_cast<std::uint8_t>(m.type));
  switch (m.type) {
    case MessageType::kHello:
      w.U8(m.hello.protocol);
      w.Text(m.hello.version, kMaxVersionSize);
      w.U8(m.hello.handling);
      w.U16(m.hello.repeatDelay);
      w.U16(m.hello.repeatInterval);
      break;
    case MessageType::kRefuse:
      w.Text(m.text, kMaxTextSize);
      break;
    case MessageType::kStart:
      for (std::uint64_t v : m.random) w.U64(v);
      w.U32(m.game);
      break;
    case MessageType::kInput: {
      const std::size_t n = std::min<std::size_t>(m.actions.size(), kMaxInputRun);
      w.U32(m.frame);
      w.U8(static_cast<std::uint8_t>(n));
      for (std::size_t i = 0; i < n; ++i) w.U8(m.actions[i] & kActionBitsMask);
      break;
    }
    case MessageType::kHash:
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
      const std::size_t n = std::min<std::size_t>(a.actions.size(), kMaxActionRun);
      w.U32(a.game);
      w.U32(a.first);
      w.U8(static_cast<std::uint8_t>(n));
      for (std::size_t i = 0; i < n; ++i) w.U8(a.actions[i] & kActionBitsMask);
      w.U32(a.received);
      w.U32(a.frame);
      w.U8(static_cast<std::uint8_t>(a.lead));
      w.U32(a.hashFrame);
      if (a.hashFrame != kNoHashFrame) w.U64(a.hash);
      break;
    }
  }
  return std::move(w.bytes);
}

bool Decode(const std::uint8_t* data, std::size_t size, Message* out, std::string* error) {
  if (!data || size == 0) return Reader::Fail(error, "empty message");
  if (size > kMaxMessageSize) return Reader::Fail(error, "message too large");
  Reader r(data, size);
  std::uint8_t type;
  r.U8(&type);
  Message m;
  m.type = static_cast<MessageType>(type);
  bool ok = true;
  switch (m.type) {
    case MessageType::kHello:
      if (!r.U8(&m.hello.protocol)) return Reader::Fail(error, "truncated");
      if (!r.Text(kMaxVersionSize, &m.hello.version, error)) return false;
      ok = r.U8(&m.hello.handling) && r.U16(&m.hello.repeatDelay) && r.U16(&m.hello.repeatInterval);
      break;
    case MessageType::kRefuse:
      if (!r.Text(kMaxTextSize, &m.text, error)) return false;
      break;
    case MessageType::kStart:
      for (std::uint64_t& v : m.random) ok = ok && r.U64(&v);
      ok = ok && r.U32(&m.game);
      break;
    case MessageType::kInput: {
      std::uint8_t n;
      if (!r.U32(&m.frame) || !r.U8(&n)) return Reader::Fail(error, "truncated");
      if (!FrameInRange(m.frame, error)) return false;
      if (n == 0 || n > kMaxInputRun) return Reader::Fail(error, "bad action run length");
      if (m.frame + n > kMaxFrame) return Reader::Fail(error, "frame number out of range");
      if (r.Left() < n) return Reader::Fail(error, "truncated");
      m.actions.assign(r.Here(), r.Here() + n);
      r.Skip(n);
      for (std::uint8_t bits : m.actions) {
        if (bits & ~kActionBitsMask) return Reader::Fail(error, "unknown action bits");
      }
      break;
    }
    case MessageType::kHash:
    case MessageType::kGameOver:
      ok = r.U32(&m.frame) && r.U64(&m.hash);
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
      if (!r.U32(&a.game) || !r.U32(&a.first) || !r.U8(&n)) return Reader::Fail(error, "truncated");
      if (n > kMaxActionRun) return Reader::Fail(error, "bad action run length");
      if (!FrameInRange(a.first, error)) return false;
      if (a.first + n > kMaxFrame) return Reader::Fail(error, "frame number out of range");
      if (r.Left() < n) return Reader::Fail(error, "truncated");
      a.actions.assign(r.Here(), r.Here() + n);
      r.Skip(n);
      for (std::uint8_t bits : a.actions) {
        if (bits & ~kActionBitsMask) return Reader::Fail(error, "unknown action bits");
      }
      std::uint8_t lead;
      if (!r.U32(&a.received) || !r.U32(&a.frame) || !r.U8(&lead) || !r.U32(&a.hashFrame)) {
        return Reader::Fail(error, "truncated");
      }
      a.lead = static_cast<std::int8_t>(lead);
      if (a.received > kMaxFrame) return Reader::Fail(error, "frame number out of range");
      if (!FrameInRange(a.frame, error)) return false;
      if (a.hashFrame != kNoHashFrame) {
        if (!FrameInRange(a.hashFrame, error)) return false;
        ok = r.U64(&a.hash);
      }
      break;
    }
    default:
      return Reader::Fail(error, "unknown message type");
  }
  if (!ok) return Reader::Fail(error, "truncated");
  if (r.Left() != 0) return Reader::Fail(error, "trailing bytes");
  *out = std::move(m);
  return true;
}

Message InputMessage(std::uint32_t firstFrame, std::vector<std::uint8_t> actions) {
  Message m;
  m.type = MessageType::kInput;
  m.frame = firstFrame;
  m.actions = std::move(actions);
  return m;
}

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
