#include "replay/replay_feeds.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <utility>
#include <vector>

#include "game/player.h"
#include "game/player_kind.h"
#include "game/step.h"
#include "input/settings.h"
#include "platform/files.h"
#include "platform/wall_clock.h"

namespace plodix {

namespace fs = std::filesystem;

namespace {

// About ten minutes of frames: a game that long records without growing.
constexpr std::size_t kReservedFrames = 36000;

std::string ReplayFolder(const std::string& folder) {
  if (!folder.empty()) return folder;
  return (fs::path(SettingsFolder) / "Replays").string();
}

// replay-YYYYMMDD-HHMMSS.replay for n = 1, else with -n before the
// extension: the names of the games that end in one second.
std::string ReplayName(const std::string& stamp, int n) {
  std::string name = "replay-" + stamp;
  if (n > 1) name += "-" + std::to_string(n);
  return name + ".replay";
}

// The -N suffixes the recorder's names allow.
constexpr int kNamesPerSecond = 999;

}  // namespace

bool IsRecorderReplayName(const std::string& name) {
  static const std::regex pattern(R"(replay-\d{8}-\d{6}(-\d{1,3})?\.replay)");
  return std::regex_match(name, pattern);
}

void PruneReplays(const std::string& folder, int keep, const std::string& justWritten) {
  struct Ours {
    std::string stamp;  // YYYYMMDD-HHMMSS
    int number;         // 1 without a -N, else N: the order within one second
    fs::path path;
    bool operator<(const Ours& other) const {
      return stamp != other.stamp ? stamp < other.stamp : number < other.number;
    }
  };
  const std::string keptName = fs::path(justWritten).filename().string();
  std::error_code ec;
  std::vector<Ours> ours;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The entry itself, not what a link points at.
    std::error_code statusError;
    if (it->symlink_status(statusError).type() != fs::file_type::regular) continue;
    const std::string name = it->path().filename().string();
    if (!IsRecorderReplayName(name) || name == keptName) continue;
    // "replay-" + stamp + optional "-N" + ".replay".
    const std::string rest = name.substr(22, name.size() - 22 - 7);
    const int number = rest.empty() ? 1 : std::stoi(rest.substr(1));
    ours.push_back({name.substr(7, 15), number, it->path()});
  }
  const std::size_t others = static_cast<std::size_t>(std::max(0, keptName.empty() ? keep : keep - 1));
  if (ours.size() <= others) return;
  std::sort(ours.begin(), ours.end());
  for (std::size_t i = 0; i + others < ours.size(); ++i) fs::remove(ours[i].path, ec);
}

ReplayRecorder::ReplayRecorder(std::string gameVersion) {
  replay_.gameVersion = std::move(gameVersion);
  replay_.frames.reserve(kReservedFrames);
  replay_.digests.reserve(kReservedFrames / kReplayDigestEvery + 1);
}

void ReplayRecorder::OnBeforeNewGame() {
  Save();
  recording_ = SaveRandomState(&replay_.random);
  replay_.repeatDelay = Prefs.repeatDelay;
  replay_.repeatInterval = Prefs.repeatInterval;
  replay_.handling = Prefs.handling;
  replay_.mode = static_cast<std::uint8_t>(GameMode);
  replay_.kinds[0] = static_cast<std::uint8_t>(PlayerKinds[0]);
  replay_.kinds[1] = static_cast<std::uint8_t>(PlayerKinds[1]);
  // The keys held as the last game ended, which this one takes over.
  replay_.heldKeys = {HeldKeysOf(Player1), HeldKeysOf(Player2)};
  replay_.startMs = NowMs();
  lastMs_ = replay_.startMs;
  replay_.frames.clear();
  replay_.digests.clear();
  confirmedNumbers_.reset();
}

void ReplayRecorder::OnFrame(std::int64_t nowMs, FrameActions& actions) {
  // A frame held by a source feed does not step the game: nothing to note.
  if (!recording_ || actions.hold || actions.leave) return;
  // A game that steps itself (online, where what a pass shows may be a
  // guess) hands over the frames it made final: those are the game.
  if (actions.stepped != nullptr) {
    for (int i = 0; i < actions.confirmedCount; ++i) {
      const ConfirmedFrame& f = actions.confirmed[i];
      Note(f.nowMs, f.actions, f.digestBefore);
    }
    if (const Match* m = actions.confirmedMatch) confirmedNumbers_ = FinalNumbers(*m);
    return;
  }
  Note(nowMs, actions.player, GameDigest());
}

void ReplayRecorder::Note(std::int64_t nowMs, const std::array<ActionRecord, 2>& actions,
                          std::uint64_t digest) {
  if (replay_.frames.size() >= kReplayMaxFrames) return;
  lastDigest_ = digest;
  if (replay_.frames.size() % kReplayDigestEvery == 0) replay_.digests.push_back(lastDigest_);
  ReplayFrame frame;
  frame.step = static_cast<std::uint32_t>(std::clamp<std::int64_t>(nowMs - lastMs_, 0, 0x7FFFFFFF));
  lastMs_ = nowMs;
  frame.actions[0] = PackActions(actions[0]);
  frame.actions[1] = PackActions(actions[1]);
  replay_.frames.push_back(frame);
}

void ReplayRecorder::OnLeaveGame() { Save(); }

void ReplayRecorder::Save() {
  if (!recording_) return;
  recording_ = false;
  if (replay_.frames.empty()) return;
  replay_.finalDigest = lastDigest_;
  replay_.finalNumbers = confirmedNumbers_.value_or(FinalNumbers(TheMatch));
  // A folder that cannot be made or written loses the replay, quietly:
  // never the game or the settings.
  const std::string folderPath = ReplayFolder(folder);
  std::error_code ec;
  fs::create_directories(folderPath, ec);
  // The first name of this second that no file has, taken without ever
  // replacing one, so games sharing the folder that end in the same second
  // each keep their replay.
  const std::string stamp = LocalTimeStamp();
  std::string why;
  const std::string path = WriteNewFile(
      folderPath, [&stamp](int n) { return ReplayName(stamp, n); }, kNamesPerSecond,
      EncodeReplay(replay_), &why);
  if (!path.empty()) {
    lastSaved_ = path;
    PruneReplays(folderPath, kReplaysKept, path);
  }
}

ReplayPlayback::ReplayPlayback(Replay replay, bool window)
    : replay_(std::move(replay)), window_(window), reading_(replay_.startMs) {}

void ReplayPlayback::ApplySettings() {
  if (!settingsApplied_) {
    settingsApplied_ = true;
    ownRepeatDelay_ = Prefs.repeatDelay;
    ownRepeatInterval_ = Prefs.repeatInterval;
    ownHandling_ = Prefs.handling;
  }
  Prefs.repeatDelay = replay_.repeatDelay;
  Prefs.repeatInterval = replay_.repeatInterval;
  Prefs.handling = replay_.handling;
  PlayerKinds[0] = static_cast<PlayerKind>(replay_.kinds[0]);
  PlayerKinds[1] = static_cast<PlayerKind>(replay_.kinds[1]);
  GameMode = replay_.mode;
}

std::int64_t ReplayPlayback::NextClock() {
  // Paused, time stands at the last frame played; after the end, or once
  // the game was left, the game runs on at the display's pace.
  if (paused_) return reading_;
  if (gameLeft_ || next_ >= replay_.frames.size()) return reading_ += 17;
  pending_ = reading_ + replay_.frames[next_].step;
  return pending_;
}

void ReplayPlayback::OnBeforeNewGame() {
  // Only the replay's own game starts from the stored state; a game started
  // after the end of the replay (in a window) is a new one.
  if (restored_) return;
  restored_ = true;
  RestoreRandomState(replay_.random);
  SetHeldKeys(Player1, replay_.heldKeys[0]);
  SetHeldKeys(Player2, replay_.heldKeys[1]);
}

void ReplayPlayback::OnFrame(std::int64_t, FrameActions& actions) {
  // The replay is over or its game was left: live input.
  if (gameLeft_ || next_ >= replay_.frames.size()) return;
  bool resume = false;
  if (window_) {
    const bool menu = actions.player[0][GameAction::Menu] || actions.player[1][GameAction::Menu];
    bool any = false;
    for (const ActionRecord& a : actions.player) {
      for (int i = 0; i < kGameActionCount; ++i) any |= a.flags[i] && i != static_cast<int>(GameAction::Menu);
    }
    if (menu && !menuLatch_) {
      if (paused_) {
        leave_ = true;
      } else {
        paused_ = true;
        // This frame was given the next reading already: it stands at the
        // last frame played instead, like every paused frame.
        if (clock_) clock_->now = reading_;
      }
    } else if (paused_ && any) {
      resume = true;
    }
    menuLatch_ = menu;
  }
  if (leave_) {
    actions = FrameActions{};
    actions.leave = true;
    return;
  }
  if (paused_) {
    // Nothing is fed and nothing steps: the game stands as it was, every
    // latch and timer included, and goes on from there. Going on takes
    // effect from the next frame, whose clock reading is the replay's again.
    actions = FrameActions{};
    actions.hold = true;
    if (resume) paused_ = false;
    return;
  }
  // Checked as the file's format counts it, and only in the frames that
  // hold a stored digest: the hash covers the whole match.
  const bool last = next_ + 1 == replay_.frames.size();
  const bool stored = next_ % kReplayDigestEvery == 0;
  if (divergedAt_ < 0 && (stored || last)) {
    const std::uint64_t digest = GameDigest(replay_.formatVersion);
    if ((stored && digest != replay_.digests[next_ / kReplayDigestEvery]) ||
        (last && digest != replay_.finalDigest)) {
      Diverged(next_);
    }
  }
  if (last) finished_ = true;
  actions.player[0] = UnpackActions(replay_.frames[next_].actions[0]);
  actions.player[1] = UnpackActions(replay_.frames[next_].actions[1]);
  reading_ = pending_;
  ++next_;
}

void ReplayPlayback::Diverged(std::size_t frame) {
  divergedAt_ = static_cast<std::int64_t>(frame);
  divergedMatch_ = TheMatch;
}

void ReplayPlayback::OnLeaveGame() {
  if (gameLeft_) return;
  gameLeft_ = true;
  paused_ = false;
  // Left before its last frame (the person leaving aside): the recorded game
  // went on, so this one went another way.
  if (!finished_ && !leave_ && divergedAt_ < 0) Diverged(next_ == 0 ? 0 : next_ - 1);
  if (settingsApplied_) {
    Prefs.repeatDelay = ownRepeatDelay_;
    Prefs.repeatInterval = ownRepeatInterval_;
    Prefs.handling = ownHandling_;
  }
}

int RemoveStaleReplayTemporaries(const std::string& folder, fs::file_time_type before) {
  if (folder.empty() && SettingsFolder.empty()) return 0;
  return RemoveStaleTemporaries(ReplayFolder(folder), IsRecorderReplayName, before);
}

}  // namespace plodix
