// Recording every game to a replay file, and playing one back.
// The recorder notes each game frame's clock reading and both players'
// actions; it saves the game when it ends (left, restarted, or the program
// closing) into the Replays folder of the settings folder, keeping the last
// 50 of the names it gives (a renamed file is never removed). Playback
// replaces both players' actions with the file's and gives the clock
// readings; it checks the stored digests on the way. Watched in a window it
// may be paused: the game then stands still, nothing stepped or fed.
// Uses: game (feeds, kinds, the player records), input/settings.h (Prefs,
// SettingsFolder), platform (files, clock, random state), replay/replay_file.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "game/action_feed.h"
#include "game/player.h"
#include "platform/scripted_devices.h"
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
  void Note(std::int64_t nowMs, const std::array<ActionRecord, 2>& actions, std::uint64_t digest);
  Replay replay_;
  // Score, lines and level of both players after the last frame noted, for
  // a game stepped on its own (whose match on show may run ahead); unset
  // for others, whose live players are the final numbers.
  std::optional<std::array<std::int64_t, 6>> confirmedNumbers_;
  bool recording_ = false;
  std::int64_t lastMs_ = 0;
  std::uint64_t lastDigest_ = 0;
  std::string lastSaved_;
};

// Whether a file name is one the recorder gives (only those are removed).
bool IsRecorderReplayName(const std::string& name);
// Removes the oldest recorder-named regular files in folder beyond keep,
// oldest by name (the name holds the time it was written, so a file dated in
// the future does not count as new), never keep (the file just written, by
// its name; empty for none), and never a link or anything else named like
// a replay.
void PruneReplays(const std::string& folder, int keep, const std::string& justWritten = {});

class ReplayPlayback : public ActionFeed {
 public:
  // window: a person watches and may pause (Escape), go on (any other game
  // key) and leave for the main menu (Escape while paused).
  ReplayPlayback(Replay replay, bool window);
  // Puts the replay's settings, kinds and mode in place (before NewGame).
  // The player's own settings come back when the replay's game is left, so
  // nothing saved later holds the replay's.
  void ApplySettings();
  std::int64_t startMs() const { return replay_.startMs; }
  // The clock the game reads, when the playback may set it: a pause begun in
  // a frame sets it back to the last frame played, so the held frame sees
  // no time pass.
  void DriveClock(ScriptedClock* clock) { clock_ = clock; }
  // The clock reading of the frame about to run.
  std::int64_t NextClock();
  void OnBeforeNewGame() override;
  void OnFrame(std::int64_t nowMs, FrameActions& actions) override;
  void OnLeaveGame() override;

  // The last frame of the replay was played.
  bool finished() const { return finished_; }
  // The replay's game was left (a menu entry, Escape while paused, the
  // program closing).
  bool gameLeft() const { return gameLeft_; }
  bool paused() const { return paused_; }
  // -1 while the digests matched, else the first frame found different (or
  // the frame at which the game was left before the replay's end).
  std::int64_t divergedAt() const { return divergedAt_; }
  // The match as it was when divergedAt() was set: at the start of that
  // frame when its digest differed, as it was left when the game was left
  // early. Meaningful once divergedAt() >= 0.
  const Match& divergedMatch() const { return divergedMatch_; }
  std::size_t frameCount() const { return replay_.frames.size(); }
  // The next frame of the replay to play.
  std::size_t nextFrame() const { return next_; }

 private:
  // Notes the first frame found different and the match as it was then.
  void Diverged(std::size_t frame);
  Replay replay_;
  bool window_;
  ScriptedClock* clock_ = nullptr;
  bool restored_ = false;
  std::size_t next_ = 0;
  std::int64_t reading_ = 0;  // the clock of the last replay frame played
  std::int64_t pending_ = 0;  // the clock given to the frame now running
  bool finished_ = false, gameLeft_ = false, leave_ = false, paused_ = false, menuLatch_ = false;
  std::int64_t divergedAt_ = -1;
  Match divergedMatch_;
  bool settingsApplied_ = false;
  int ownRepeatDelay_ = 0, ownRepeatInterval_ = 0, ownHandling_ = 0;
};

// Removes the temporary files that a game killed while saving a replay left
// in folder (empty: the recorder's own), of the recorder's names only and
// last written before `before` (the start of this process). The number
// removed.
int RemoveStaleReplayTemporaries(const std::string& folder,
                                 std::filesystem::file_time_type before);

}  // namespace plodix
