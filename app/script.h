// Scripted runs: a text file of timed input events, screenshots, state dumps
// and the close request, played against a virtual 60 Hz clock.
//
// One event per line: "<ms> <command> ...". Blank lines and lines starting
// with "#" are ignored. Commands:
//   <ms> key down <code>            DirectInput scan code 0..255 (decimal or 0x..)
//   <ms> key up <code>
//   <ms> pad <slot> connect         slot 0..3
//   <ms> pad <slot> disconnect
//   <ms> pad <slot> down <button>   a b x y start back up down left right
//   <ms> pad <slot> up <button>       lb rb ls rs, or the XInput bit (0x1000)
//   <ms> pad <slot> <axis> <value>  lx ly rx ry in -1..1, lt rt in 0..1
//   <ms> screenshot <path>          PNG of the frame presented at that time
//   <ms> dump <path>                the game state as JSON
//   <ms> quit                       the window's close request
// Frame n runs at round(n * 1000 / 60) ms; an event takes effect in the first
// frame whose time is not before it: input before the frame's screen handler
// runs, screenshots and dumps after its present, quit at its window event.
// A key or button that goes down and up again within one frame counts as
// held in that frame.
// Uses: app/app.h (the close request), app/dump.h, platform/scripted_devices.h
// (the scripted clock, keyboard and pads), platform/png_write.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plodix {

class ScriptedClock;
class ScriptedKeyboard;
class ScriptedPads;

struct ScriptEvent {
  enum Kind {
    kKeyDown,
    kKeyUp,
    kPadConnect,
    kPadDisconnect,
    kPadDown,
    kPadUp,
    kPadAxis,
    kScreenshot,
    kDump,
    kQuit
  };
  std::int64_t ms = 0;
  int line = 0;
  Kind kind = kQuit;
  int code = 0;     // key code, or pad button bits
  int slot = 0;     // pad slot
  int axis = 0;     // 0 lx, 1 ly, 2 rx, 3 ry, 4 lt, 5 rt
  float value = 0;  // axis value
  std::string path;
};

// Bounds of a script: its size, and its event times (24 hours).
inline constexpr int kMaxScriptMiB = 4;
inline constexpr std::int64_t kMaxScriptMs = 24LL * 60 * 60 * 1000;

// Parses a whole script; events come out ordered by time (stable). On the
// first bad line returns false with *error naming the line number.
bool ParseScript(std::string_view text, std::vector<ScriptEvent>* events, std::string* error);
// Reads and parses a script file of at most kMaxScriptMiB. False with *error
// saying why when it cannot be opened or read (a folder, say), is too large
// or has a bad line.
bool LoadScript(const std::string& path, std::vector<ScriptEvent>* events, std::string* error);

// Time of frame n on the virtual clock: round(n * 1000 / 60) ms.
std::int64_t FrameTime(std::int64_t frame);


// Plays a parsed script into the scripted devices.
class ScriptRunner {
 public:
  ScriptRunner(std::vector<ScriptEvent> events, ScriptedClock* clock, ScriptedKeyboard* keyboard,
               ScriptedPads* pads);
  // Sets the clock to the frame's time and applies every input event due;
  // a due quit makes the frame take the close request.
  void BeforeFrame(std::int64_t frame);
  // Writes the screenshots and dumps due at the frame just presented. False
  // (after reporting on stderr) when one could not be written.
  bool AfterFrame();
  // True once every event has been played.
  bool Done() const { return next_ >= events_.size() && outputs_.empty(); }

 private:
  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  std::vector<const ScriptEvent*> outputs_;
  void SetButtons(int slot, unsigned bits);
  ScriptedClock* clock_;
  ScriptedKeyboard* keyboard_;
  ScriptedPads* pads_;
  std::uint16_t buttons_[4] = {};
  // Keys and buttons that went down in this frame, and those whose release
  // waits for the next frame because they went down in this one.
  std::array<bool, 256> pressedKey_{}, releaseKey_{};
  std::array<std::uint16_t, 4> pressedButtons_{}, releaseButtons_{};
};

}  // namespace plodix
