#include "ai/computer_player.h"

#include "game/player.h"
#include "platform/services.h"

namespace plodix {

namespace {

// Pace and slips of each level, in frames of 1/60 s.
constexpr ComputerLevel kEasy{4, 6, 40, 25, 5, false};
constexpr ComputerLevel kNormal{2, 3, 15, 6, 3, true};
constexpr ComputerLevel kHard{1, 1, 3, 0, 0, true};

constexpr float kLostGameBelow = -1.0e5f;

int SettledCells(const PlayerState& player) {
  int count = 0;
  for (int c = 0; c < kWellColumns; ++c) {
    for (int r = 0; r < kGridRows; ++r) count += player.board[c][r].code != kCellEmpty;
  }
  return count;
}

bool SameCells(const PieceShape& a, const PieceShape& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.x[i] != b.x[i] || a.y[i] != b.y[i]) return false;
  }
  return true;
}

}  // namespace

const ComputerLevel& LevelOf(PlayerKind kind) {
  switch (kind) {
    case PlayerKind::kEasy:
      return kEasy;
    case PlayerKind::kNormal:
      return kNormal;
    default:
      return kHard;
  }
}

void ComputerBrain::Reset(std::uint64_t seed) {
  target_ = Placement{};
  phase_ = Phase::kDropped;
  settledCells_ = -1;
  thinkLeft_ = pressLeft_ = releaseLeft_ = 0;
  pressed_ = ActionRecord{};
  held_ = slid_ = false;
  replans_ = 0;
  lastAction_ = GameAction::Menu;
  random_ = seed ? seed : 0x9E3779B97F4A7C15ull;
}

std::uint32_t ComputerBrain::NextRandom() {
  // xorshift64*: the computer's own choices never draw from the game's
  // random source, so a game's pieces and garbage do not depend on who plays.
  random_ ^= random_ >> 12;
  random_ ^= random_ << 25;
  random_ ^= random_ >> 27;
  return static_cast<std::uint32_t>((random_ * 0x2545F4914F6CDD1Dull) >> 32);
}

void ComputerBrain::Plan(const PlayerState& player, const ComputerLevel& level, bool allowHold) {
  ++planned_;
  const int n = FindPlacements(player, allowHold, &search_);
  // Nothing reachable: drop where it stands.
  Placement stay;
  stay.pieceId = player.pieceId;
  stay.cells = player.cells;
  stay.x = player.pieceX;
  target_ = stay;
  if (n == 0) return;
  int pick = 0;
  if (level.mistakePercent > 0 && level.mistakeSpread > 0 &&
      static_cast<int>(NextRandom() % 100) < level.mistakePercent) {
    pick = 1 + static_cast<int>(NextRandom() % static_cast<std::uint32_t>(level.mistakeSpread));
    if (pick >= n || search_.found[pick].score < kLostGameBelow) pick = 0;
  }
  for (int i = pick; i < n; ++i) {
    if (level.slides || search_.found[i].slide == 0) {
      target_ = search_.found[i];
      return;
    }
  }
}

void ComputerBrain::Press(GameAction action, const ComputerLevel& level) {
  pressed_ = ActionRecord{};
  pressed_[action] = 1;
  pressLeft_ = level.pressFrames;
  releaseLeft_ = level.releaseFrames;
  lastAction_ = action;
}

void ComputerBrain::Step(const PlayerState& player, const ComputerLevel& level,
                         ActionRecord* out) {
  // Rows being swept away: no key acts until they are gone.
  if (player.clearing) return;
  const int settled = SettledCells(player);
  if (settled != settledCells_) {
    // A piece settled (or garbage rose): a new piece to think about.
    settledCells_ = settled;
    phase_ = Phase::kThinking;
    thinkLeft_ = level.thinkFrames;
    held_ = slid_ = false;
    replans_ = 0;
    pressLeft_ = releaseLeft_ = 0;
    lastAction_ = GameAction::Menu;
  }
  if (pressLeft_ > 0) {
    --pressLeft_;
    for (int i = 0; i < kGameActionCount; ++i) out->flags[i] |= pressed_.flags[i];
    return;
  }
  if (releaseLeft_ > 0) {
    --releaseLeft_;
    return;
  }
  if (phase_ == Phase::kDropped) return;
  if (phase_ == Phase::kThinking) {
    if (thinkLeft_ > 0) {
      --thinkLeft_;
      return;
    }
    Plan(player, level, true);
    phase_ = Phase::kActing;
  }

  // Did the last press do what it was meant to? A turn or step the well
  // refused (the piece fell meanwhile) or a refused hold asks for a new plan
  // from where the piece stands; after a few, the piece is dropped as it is.
  bool failed = false;
  switch (lastAction_) {
    case GameAction::RotateCW:
    case GameAction::RotateACW:
      failed = SameCells(player.cells, lastCells_);
      break;
    case GameAction::Left:
    case GameAction::Right:
      failed = !slid_ && player.pieceX == lastX_;
      break;
    case GameAction::Hold:
      failed = player.pieceId != target_.pieceId;
      break;
    default:
      break;
  }
  lastAction_ = GameAction::Menu;
  lastCells_ = player.cells;
  lastX_ = player.pieceX;
  if (failed) {
    if (++replans_ > 3) {
      Press(GameAction::Up, level);
      phase_ = Phase::kDropped;
      return;
    }
    Plan(player, level, false);
  }

  auto press = [&](GameAction action) {
    Press(action, level);
    --pressLeft_;  // this frame is the first of the press
    (*out)[action] = 1;
  };
  if (target_.useHold && !held_) {
    held_ = true;
    press(GameAction::Hold);
    return;
  }
  if (!slid_) {
    if (!SameCells(player.cells, target_.cells)) {
      press(target_.turns < 0 ? GameAction::RotateACW : GameAction::RotateCW);
      return;
    }
    if (player.pieceX != target_.x) {
      press(player.pieceX < target_.x ? GameAction::Right : GameAction::Left);
      return;
    }
    if (target_.slide != 0) {
      if (player.pieceY < player.landingRow) {
        (*out)[GameAction::Down] = 1;  // soft drop, held frame after frame
        return;
      }
      slid_ = true;
      press(target_.slide < 0 ? GameAction::Left : GameAction::Right);
      return;
    }
  }
  press(GameAction::Up);
  phase_ = Phase::kDropped;
}

void ComputerPlayers::OnNewGame() {
  ++games_;
  // Seeded from the match's random state after the first bags were drawn.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull * games_;
  for (std::uint64_t word : TheMatch.random.state) seed = (seed ^ word) * 0x100000001B3ull;
  brains_[0].Reset(seed ^ 0x5151);
  brains_[1].Reset(seed ^ 0xA2A2);
}

void ComputerPlayers::OnFrame(std::int64_t, FrameActions& actions) {
  if (GameState != kStatePlaying) return;
  const int sides = GameMode == kModeVersus ? 2 : 1;
  for (int side = 0; side < sides; ++side) {
    const PlayerKind kind = PlayerKinds[side];
    if (!IsComputer(kind)) continue;
    ActionRecord keys;
    // The menu key stays the person's: a computer game can still be paused.
    keys[GameAction::Menu] = actions.player[side][GameAction::Menu];
    brains_[side].Step(side == 0 ? Player1 : Player2, LevelOf(kind), &keys);
    actions.player[side] = keys;
  }
}

ComputerPlayers& TheComputerPlayers() {
  static ComputerPlayers players;
  return players;
}

}  // namespace plodix
