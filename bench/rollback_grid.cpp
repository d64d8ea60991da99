// The rollback engine alone through the faults of a network, on the
// in-process loopback pair and its virtual clock: a stand-in game (a few
// integers folding in both players' actions, which change every 4 to 7
// frames, far more often than a player's keys) over every cell of round
// trip (0, 50, 100, 150, 250 ms) x jitter (0, 20 ms) x loss (0, 5, 15 %),
// seeds 1..N. For each cell: runs whose two sides end equal to one straight
// run of the actions, frames run again per second, the deepest rollback,
// the share of frames that waited at the guess limit, and frames let pass
// for time keeping. The game's own grid, through the relay on 127.0.0.1, is
// scripts/net_games.sh --grid.
//
//   rollback_grid [--seeds N] [--seconds S]    (defaults 5 and 60, at most 100 and 3600)
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "net/codec.h"
#include "net/loopback.h"
#include "net/rollback.h"

namespace {

using namespace plodix::net;

struct StandIn {
  std::array<std::uint64_t, 3> v{1, 2, 3};
  bool operator==(const StandIn&) const = default;
};

void Step(StandIn& t, std::uint32_t frame, const FrameActions& a) {
  t.v[0] = t.v[0] * 6364136223846793005ull + a[0] + 1;
  t.v[1] = t.v[1] * 2862933555777941757ull + a[1] + 3;
  t.v[2] = (t.v[2] << 7 | t.v[2] >> 57) ^ (t.v[0] + t.v[1] + frame);
}

std::uint64_t Hash(const StandIn& t) { return t.v[0] ^ t.v[1] * 31 ^ t.v[2] * 1009; }

std::uint8_t Actions(int player, std::uint32_t frame, std::uint32_t seed) {
  std::uint32_t x = (frame / (4 + player * 3)) * 2654435761u + static_cast<std::uint32_t>(player) * 40503u +
                    seed * 977u;
  x ^= x >> 13;
  return static_cast<std::uint8_t>((x * 2246822519u >> 20) & kActionBitsMask);
}

bool Number(const char* text, int low, int high, int* out) {
  const std::string_view s(text);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size() && *out >= low && *out <= high;
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 5, seconds = 60;
  // Options come in pairs: a name, then its value.
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg(argv[i]);
    const bool ok = i + 1 < argc && ((arg == "--seeds" && Number(argv[i + 1], 1, 100, &seeds)) ||
                                     (arg == "--seconds" && Number(argv[i + 1], 1, 3600, &seconds)));
    if (!ok) {
      std::fprintf(stderr, "usage: rollback_grid [--seeds 1..100] [--seconds 1..3600]\n");
      return 2;
    }
  }
  const std::uint32_t frames = static_cast<std::uint32_t>(seconds) * 60;
  std::printf("| round trip (ms) | jitter (ms) | loss (%%) | runs identical | rolled back (frames/s) | "
              "deepest rollback | frames waited | frames let pass |\n|---|---|---|---|---|---|---|---|\n");
  for (const int rtt : {0, 50, 100, 150, 250}) {
    for (const int jitter : {0, 20}) {
      for (const int loss : {0, 5, 15}) {
        int same = 0, deepest = 0;
        long long rerun = 0, waited = 0, skipped = 0, run = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
          LoopbackPair pair;
          // Each way half the round trip on average: jitter spreads it evenly around that.
          pair.unreliable = {.delayMs = std::max(0, rtt / 2 - jitter / 2), .jitterMs = jitter,
                             .lossPercent = loss, .seed = static_cast<std::uint32_t>(seed)};
          std::unique_ptr<Rollback<StandIn>> side[2];
          for (int p = 0; p < 2; ++p) {
            side[p] = std::make_unique<Rollback<StandIn>>(p ? &pair.B() : &pair.A(), p, StandIn{}, &Step, &Hash);
          }
          const auto done = [&] {
            return side[0]->ConfirmedFrames() >= frames && side[1]->ConfirmedFrames() >= frames;
          };
          // Bounded: a run that cannot finish in four times its frames stops.
          for (std::int64_t tick = 0; !done() && tick < 4 * static_cast<std::int64_t>(frames) + 600; ++tick) {
            pair.now = tick * 1000 / 60;
            for (int p = 0; p < 2; ++p) {
              Transport& link = p ? pair.B() : pair.A();
              TransportEvent event;
              while (link.Poll(&event)) {
                Message m;
                std::string error;
                if (event.kind == TransportEvent::kMessage &&
                    Decode(event.data.data(), event.data.size(), &m, &error)) {
                  side[p]->OnMessage(m);
                }
              }
              Rollback<StandIn>& e = *side[p];
              if (e.NextFrame() < frames) {
                e.Advance(Actions(p, e.InputFrame(), static_cast<std::uint32_t>(seed)));
              } else {
                e.Hold();
              }
            }
          }
          StandIn want;
          for (std::uint32_t f = 0; f < frames; ++f) {
            Step(want, f, {Actions(0, f, static_cast<std::uint32_t>(seed)), Actions(1, f, static_cast<std::uint32_t>(seed))});
          }
          if (done() && side[0]->Current() == want && side[1]->Current() == want) ++same;
          for (const auto& e : side) {
            const RollbackCounters& c = e->counters();
            rerun += c.framesRerun;
            waited += c.framesWaited;
            skipped += c.framesSkipped;
            run += c.framesRun;
            deepest = std::max(deepest, c.deepestRollback);
          }
        }
        std::printf("| %d | %d | %d | %d/%d | %.1f | %d | %.2f %% | %lld |\n", rtt, jitter, loss, same, seeds,
                    run ? rerun * 60.0 / run : 0.0, deepest, run ? 100.0 * waited / run : 0.0, skipped);
      }
    }
  }
  return 0;
}
