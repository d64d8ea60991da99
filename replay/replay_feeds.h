// Recording every game to a replay file, and playing one back.
// The recorder notes each game frame's clock reading and both players'
// actions; it saves the game when it ends (left, restarted, or the program
// closing) into the Replays folder of the settings folder, keeping the last
// 50 of the names it gives (a renamed file is never removed). Playback
// replaces both players' actions with the file's and gives the clock
// readings; it checks the stored digests on the way.
// Uses: game (feeds, kinds, the player records), input/settings.h (Prefs,
// SettingsFolder), platform (files, clock, random state), replay/replay_file.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "game/action_feed.h"
#include "replay/replay_file.h"

namespace plodix {

inline constexpr int kReplaysKept = 50;

class ReplayRecorder : public ActionFeed {
 public:
  explicit ReplayRecorder(std::string gameVersion);
  void OnBeforeNewGame() override;
  void OnFrame(std::int64_t nowMs, FrameActions& actions) override;
  void OnLeaveGame() override;
  // Where replays go; empty: SettingsFolder + "Replays".
  std::string folder;
  // The path of the last replay written, empty when none was.
  const std::string& lastSaved() const { return lastSaved_; }

 private:
  void Save();
  Replay replay_;
  bool recording_ = false;
  std::int64_t lastMs_ = 0;
  std::uint64_t lastDigest_ = 0;
  std::string lastSaved_;
};

// Whether a file name is one the recorder gives (only those are removed).
bool IsRecorderReplayName(const std::string& name);
// Removes the oldest recorder-named replays in folder beyond keep.
void PruneReplays(const std::string& folder, int keep);

class ReplayPlayback : public ActionFeed {
 public:
  // window: a person watches and may pause (Escape) and leave (Escape
  // while paused).
  ReplayPlayback(Replay replay, bool window);
  // Puts the replay's settings, kinds and mode in place (before NewGame).
  void ApplySettings() const;
  std::int64_t startMs() const { return replay_.startMs; }
  // The clock reading of the frame about to run.
  std::int64_t NextClock();
  void OnBeforeNewGame() override;
  void OnFrame(std::int64_t nowMs, FrameActions& actions) override;

  bool finished() const { return finished_; }
  bool leaveAsked() const { return leave_; }
  bool paused() const { return paused_; }
  // -1 while the digests matched, else the first frame found different.
  std::int64_t divergedAt() const { return divergedAt_; }
  std::size_t frameCount() const { return replay_.frames.size(); }

 private:
  Replay replay_;
  bool window_;
  bool restored_ = false;
  std::size_t next_ = 0;
  std::int64_t reading_ = 0;  // the clock of the last replay frame played
  std::int64_t pending_ = 0;  // the clock given to the frame now running
  bool finished_ = false, leave_ = false, paused_ = false, menuLatch_ = false;
  std::int64_t divergedAt_ = -1;
};

// Removes the temporary files that a game killed while saving a replay left
// in folder (empty: the recorder's own), of the recorder's names only and
// last written before `before` (the start of this process). The number
// removed.
int RemoveStaleReplayTemporaries(const std::string& folder,
                                 std::filesystem::file_time_type before);

}  // namespace plodix
