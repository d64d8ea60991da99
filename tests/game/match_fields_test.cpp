// The field visitor covers the whole match: every byte that makes two
// matches unequal changes the hash (and the first digest exactly for the
// fields it counted), so two machines or a replay and its playback that
// part anywhere are told apart; the same byte shows in the match as JSON
// and is named by the diff of the two matches.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/match_fields.h"
#include "game/match_view.h"
#include "game/step.h"

namespace plodix {
namespace {

// Fields of the match the hash leaves out, each with the reason. There are
// none: every field is read by the next step or carried into it (a count a
// step adds to, a cursor a menu reads, the time the next frame measures
// from), so matches that differ anywhere may step, or show, apart. A field
// only ever shown, never read by a step, would be named here.
struct LeftOut {
  std::size_t offset, size;
  const char* name;
  const char* why;
};
constexpr std::array<LeftOut, 0> kLeftOut{};

std::uint64_t Hash(const Match& m, int digest) {
  Fnv64 f;
  f.AddMatch(m, digest);
  return f.h;
}

struct Visited {
  std::size_t offset, size;
  std::string name;
  int since;
};

std::vector<Visited> VisitedFields(const Match& m) {
  std::vector<Visited> fields;
  const auto* base = reinterpret_cast<const unsigned char*>(&m);
  VisitMatchFields(m, [&](const FieldName& name, const auto& value) {
    const auto* at = reinterpret_cast<const unsigned char*>(&value);
    fields.push_back({static_cast<std::size_t>(at - base), sizeof value, name.Text(), name.since});
  });
  return fields;
}

// A versus match some way into play, with modern handling: pieces locked,
// keys held, the queue and the summary counting.
Match PlayedMatch() {
  Match m;
  MatchStart start;
  start.mode = kModeVersus;
  start.handling = 1;
  start.random.state = {1, 2, 3, 4};
  StartMatch(m, start);
  MatchEvents events;
  for (int f = 1; f <= 400; ++f) {
    FrameInput input;
    input.nowMs = f * 17;
    for (int p = 0; p < 2; ++p) {
      input.actions[p][GameAction::Left] = (f / 7 + p) % 3 == 0;
      input.actions[p][GameAction::Right] = (f / 11 + p) % 4 == 0;
      input.actions[p][GameAction::RotateCW] = (f / 5 + p) % 2 == 0;
      input.actions[p][GameAction::Up] = f % 40 == 20 + p;
    }
    events.Clear();
    StepMatch(m, input, events);
  }
  return m;
}

// The hash covers every rule field: a change to any of those it once left
// out (the falling piece's turn, the combo bonus, the lock-delay fields, the
// hold-once flag, rows waiting to collapse) is seen.
TEST(MatchFields, EveryRuleFieldCounts) {
  const Match fresh{};
  const std::uint64_t base = Hash(fresh, kMatchDigest);
  const std::pair<const char*, void (*)(Match&)> changes[] = {
      {"turned cells", [](Match& m) { m.player1.cells.x[1] = 1; }},
      {"combo bonus", [](Match& m) { m.player2.comboBonus = 0.2f; }},
      {"lock wait", [](Match& m) { m.player1.lockTimerAt = 500; }},
      {"lock resets", [](Match& m) { m.player2.lockResets = 3; }},
      {"hold used", [](Match& m) { m.player1.holdUsed = 1; }},
      {"rows to collapse", [](Match& m) { m.player2.clearedRows = {22}; }},
      {"landing row", [](Match& m) { m.player1.landingRow = 20; }},
      {"handling", [](Match& m) { m.handling = 1; }},
      {"a settled cell", [](Match& m) { m.player2.board[9][22].code = kCellGarbage; }},
  };
  for (const auto& [name, change] : changes) {
    Match m = fresh;
    change(m);
    EXPECT_NE(Hash(m, kMatchDigest), base) << name;
  }
}

TEST(MatchFields, EveryByteThatMakesMatchesUnequalChangesTheHash) {
  const Match m = PlayedMatch();
  ASSERT_EQ(m.gameState, kStatePlaying);
  ASSERT_GT(m.player1.piecesLocked + m.player2.piecesLocked, 0);
  const std::vector<Visited> fields = VisitedFields(m);
  std::vector<const char*> owner(sizeof(Match), nullptr);
  std::vector<const Visited*> field(sizeof(Match), nullptr);
  for (const Visited& f : fields) {
    ASSERT_LE(f.offset + f.size, sizeof(Match)) << f.name;
    for (std::size_t b = f.offset; b < f.offset + f.size; ++b) {
      ASSERT_EQ(field[b], nullptr) << f.name << " visited twice, or over " << field[b]->name;
      field[b] = &f;
    }
  }
  for (const LeftOut& l : kLeftOut) {
    for (std::size_t b = l.offset; b < l.offset + l.size; ++b) owner[b] = l.name;
  }
  const std::uint64_t hash = Hash(m, kMatchDigest);
  const std::uint64_t first = Hash(m, kFirstMatchDigest);
  const nlohmann::json json = MatchJson(m);
  int unequal = 0;
  for (std::size_t b = 0; b < sizeof(Match); ++b) {
    Match changed = m;
    reinterpret_cast<unsigned char*>(&changed)[b] ^= 1;
    // Padding, and the unused places of a short list, are no part of the
    // match's value.
    if (changed == m) continue;
    ++unequal;
    if (owner[b]) {
      EXPECT_EQ(field[b], nullptr) << owner[b] << " is left out, yet visited";
      continue;
    }
    ASSERT_NE(field[b], nullptr) << "byte " << b << " of the match is in no visited field";
    const Visited& f = *field[b];
    EXPECT_NE(Hash(changed, kMatchDigest), hash) << f.name << ", byte " << b - f.offset;
    EXPECT_EQ(Hash(changed, kFirstMatchDigest) != first, f.since == kFirstMatchDigest)
        << f.name << ", byte " << b - f.offset << ": the first digest counts its own fields alone";
    EXPECT_NE(MatchJson(changed), json) << f.name << ", byte " << b - f.offset;
    const std::vector<FieldDiff> diff = DiffMatches(m, changed);
    // A short list's length also brings or takes its last entries.
    ASSERT_FALSE(diff.empty()) << f.name << ", byte " << b - f.offset;
    EXPECT_EQ(diff[0].name, f.name);
    EXPECT_NE(diff[0].a, diff[0].b) << f.name;
  }
  EXPECT_GT(unequal, 1000);
}

// The case that went unseen: matches equal but for the sideways repeat
// step apart in one frame with Left held, and their hashes differ.
TEST(MatchFields, MatchesThatStepApartOnTheHeldKeysHashApart) {
  Match m;
  MatchStart start;
  start.mode = kModeSolo;
  StartMatch(m, start);
  m.gameState = kStatePlaying;
  m.countdownFrom = -1;
  m.player1.shiftState = 1;
  m.player1.repeatAt = 1e9;  // the next repeat far off
  Match fresh = m;
  fresh.player1.shiftState = 0;
  EXPECT_EQ(Hash(m, kFirstMatchDigest), Hash(fresh, kFirstMatchDigest));
  EXPECT_NE(Hash(m, kMatchDigest), Hash(fresh, kMatchDigest));
  FrameInput input;
  input.nowMs = 17;
  input.actions[0][GameAction::Left] = true;
  MatchEvents events;
  StepMatch(m, input, events);
  StepMatch(fresh, input, events);
  EXPECT_EQ(m.player1.pieceX, kSpawnX);
  EXPECT_EQ(fresh.player1.pieceX, kSpawnX - 1);
}

}  // namespace
}  // namespace plodix
