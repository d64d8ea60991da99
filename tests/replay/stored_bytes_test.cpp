// The byte forms already out in the world: the replay files and the online
// message streams kept beside the fuzz targets decode to the same fields as
// when they were made (pinned here as one digest of every decoded field) and
// encode back to the very same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/codec.h"
#include "replay/replay_file.h"

namespace plodix {
namespace {

namespace fs = std::filesystem;

// A fold of every decoded field, word by word (the test's own: a change of
// the game's hashers must not move these pins).
struct Fold {
  std::uint64_t h = 1;
  void Add(std::uint64_t v) { h = (h ^ v) * 0x9E3779B97F4A7C15ull + 7; }
};

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path Corpus(const char* name) { return fs::path(PLODIX_SOURCE_DIR) / "fuzz" / "corpus" / name; }

std::uint64_t ReplayFields(const Replay& r) {
  Fold f;
  for (char c : r.gameVersion) f.Add(static_cast<std::uint8_t>(c));
  for (std::uint64_t w : r.random) f.Add(w);
  for (std::int64_t v : {std::int64_t{r.repeatDelay}, std::int64_t{r.repeatInterval},
                         std::int64_t{r.handling}, std::int64_t{r.mode}, std::int64_t{r.kinds[0]},
                         std::int64_t{r.kinds[1]}, r.startMs}) {
    f.Add(static_cast<std::uint64_t>(v));
  }
  f.Add(r.frames.size());
  for (const ReplayFrame& frame : r.frames) {
    f.Add(frame.step);
    f.Add(frame.actions[0]);
    f.Add(frame.actions[1]);
  }
  for (std::uint64_t d : r.digests) f.Add(d);
  f.Add(r.finalDigest);
  for (std::int64_t n : r.finalNumbers) f.Add(static_cast<std::uint64_t>(n));
  return f.h;
}

std::uint64_t MessageFields(const net::Message& m) {
  Fold f;
  f.Add(static_cast<std::uint8_t>(m.type));
  // Only a greeting carries a protocol number; elsewhere the field holds
  // this build's own, which is not the stored bytes'.
  if (m.type == net::MessageType::kHello) f.Add(m.hello.protocol);
  for (char c : m.hello.version) f.Add(static_cast<std::uint8_t>(c));
  f.Add(m.hello.handling);
  f.Add(m.hello.repeatDelay);
  f.Add(m.hello.repeatInterval);
  for (char c : m.text) f.Add(static_cast<std::uint8_t>(c));
  for (std::uint64_t w : m.random) f.Add(w);
  f.Add(m.game);
  f.Add(m.frame);
  f.Add(m.hash);
  f.Add(m.stamp);
  const net::ActionRun& run = m.run;
  for (std::uint64_t v : {std::uint64_t{run.game}, std::uint64_t{run.first},
                          std::uint64_t{run.received}, std::uint64_t{run.frame},
                          static_cast<std::uint64_t>(run.lead), std::uint64_t{run.hashFrame},
                          run.hash}) {
    f.Add(v);
  }
  for (std::uint8_t a : run.actions) f.Add(a);
  return f.h;
}

TEST(StoredBytes, KeptReplaysDecodeAsMadeAndEncodeToTheSameBytes) {
  struct Case {
    const char* file;
    std::uint64_t fields;
  };
  const Case cases[] = {
      {"solo.replay", 11302165886975894085ull},
      {"versus.replay", 10707408503460490636ull},
      // A game recorded by the game itself (format 3): it also plays back
      // as recorded (tests/replay/replay_test.cpp).
      {"versus_format3.replay", 14549682535972543815ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = ReadBytes(Corpus("replay") / c.file);
    ASSERT_FALSE(bytes.empty());
    Replay replay;
    std::string error;
    ASSERT_TRUE(DecodeReplay(bytes.data(), bytes.size(), &replay, &error)) << error;
    EXPECT_EQ(ReplayFields(replay), c.fields);
    EXPECT_EQ(EncodeReplay(replay), std::string(bytes.begin(), bytes.end()));
  }
}

// Each stream is a run of messages, each a length byte and that many bytes.
// Messages of the types the games of earlier protocols sent (4, a run of
// inputs; 5, a state hash) are refused as unknown.
TEST(StoredBytes, KeptMessageStreamsDecodeAsMadeAndEncodeToTheSameBytes) {
  struct Case {
    const char* file;
    int messages;
    int retired;  // of those, refused as of a type no longer known
    std::uint64_t fields;
  };
  const Case cases[] = {
      {"actions", 4, 0, 15757602482138074533ull}, {"greeting", 3, 0, 3148194709255918485ull},
      {"inputs", 4, 3, 7956801700064204523ull},  {"refuse", 1, 0, 2184664796425790556ull},
      {"start", 3, 0, 12297320613506720241ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = ReadBytes(Corpus("net_message") / c.file);
    ASSERT_FALSE(bytes.empty());
    Fold all;
    int decoded = 0, retired = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
      const std::size_t n = bytes[pos++];
      ASSERT_LE(n, bytes.size() - pos);
      net::Message m;
      std::string error;
      if (n > 0 && (bytes[pos] == 4 || bytes[pos] == 5)) {
        EXPECT_FALSE(net::Decode(bytes.data() + pos, n, &m, &error)) << "at byte " << pos;
        EXPECT_EQ(error, "unknown message type");
        ++retired;
        pos += n;
        continue;
      }
      ASSERT_TRUE(net::Decode(bytes.data() + pos, n, &m, &error)) << error << " at byte " << pos;
      EXPECT_EQ(net::Encode(m), std::vector<std::uint8_t>(bytes.begin() + pos, bytes.begin() + pos + n));
      all.Add(MessageFields(m));
      ++decoded;
      pos += n;
    }
    EXPECT_EQ(decoded + retired, c.messages);
    EXPECT_EQ(retired, c.retired);
    EXPECT_EQ(all.h, c.fields);
  }
}

}  // namespace
}  // namespace plodix
