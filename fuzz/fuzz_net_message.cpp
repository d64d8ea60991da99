// The online message decoder and the rollback engine's checks: the fuzz input is a
// stream of messages from an untrusted peer, each a length byte and that many
// bytes. Each is decoded; a decoded message must encode back to the same
// bytes, and is handed to a rollback engine (over a small stand-in state), which must either take it or stop with a reason,
// never crash, hang or allocate without bound. The
// whole input is also read as a raw datagram by the link's size check,
// which must never read outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/codec.h"
#include "net/enet_transport.h"
#include "net/loopback.h"
#include "net/rollback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix::net;
  // The input as one raw datagram, in a buffer of exactly its size.
  const std::vector<std::uint8_t> datagram(data, data + size);
  if (LargestDatagramPayload(datagram.data(), datagram.size()) > 0xFFFFFFFFu) std::abort();
  LoopbackPair link;
  // A state that folds in both sides' actions, so reruns are exercised.
  Rollback<std::uint64_t> rollback(
      &link.A(), 0, 1,
      [](std::uint64_t& s, std::uint32_t frame, const FrameActions& a) {
        s = s * 6364136223846793005ull + frame + a[0] * 131u + a[1];
      },
      [](const std::uint64_t& s) { return s; }, RollbackOptions{.delay = 1, .hashInterval = 4},
      // A game that ends now and then, so ends taken back and agreed are reached.
      [](const std::uint64_t& s) { return (s & 0x3f) == 0; });
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t n = data[pos++];
    const std::size_t take = n < size - pos ? n : size - pos;
    Message m;
    std::string error;
    if (Decode(data + pos, take, &m, &error)) {
      const std::vector<std::uint8_t> again = Encode(m);
      if (again.size() != take || !std::equal(again.begin(), again.end(), data + pos)) std::abort();
      if (!rollback.OnMessage(m) && rollback.error().empty()) std::abort();
      rollback.Advance(static_cast<std::uint8_t>(pos));
      if (rollback.status() != RollbackLink::Status::kRunning && rollback.error().empty()) std::abort();
      if (rollback.NextFrame() - rollback.ConfirmedFrames() > kMaxPrediction) std::abort();
    } else if (error.empty()) {
      std::abort();  // every rejection says why
    }
    pos += take;
  }
  return 0;
}
