/*
 * Turns a script text into time-ordered ScriptEvents and plays them into the scripted clock,
 * keyboard and pads, one frame at a time. LoadScript reads the file up to a size bound and passes
 * it to ParseScript, which checks each line with ParseLine and sorts the events by time.
 * BeforeFrame sets the clock to the frame's time, first finishes the releases held over from the
 * last frame, then applies every event that is due. Screenshots and dumps are queued as pointers
 * into events_ and written by AfterFrame once the frame is presented, so the two calls must come
 * in that order around each frame.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/app.h"
#include "app/dump.h"
#include "platform/scripted_devices.h"
#include "platform/files.h"
#include "platform/png_write.h"
#include "platform/rounding.h"

namespace plodix {
namespace {

// With kMaxScriptMiB at 4 this is 4 << 20 = 4194304 bytes.
constexpr std::size_t kMaxScriptBytes = std::size_t{kMaxScriptMiB} << 20;

struct ButtonName {
  const char* name;
  int bit;
};

// Names here are lower case because the word from the script is passed through Lower before it is
// compared, so matching ignores case.
constexpr ButtonName kButtonNames[] = {
    {"up", kPadDpadUp},
    {"down", kPadDpadDown},
    {"left", kPadDpadLeft},
    {"right", kPadDpadRight},
    {"start", kPadStart},
    {"back", kPadBack},
    {"ls", kPadLeftThumb},
    {"rs", kPadRightThumb},
    {"lb", kPadLeftShoulder},
    {"rb", kPadRightShoulder},
    {"a", kPadA},
    {"b", kPadB},
    {"x", kPadX},
    {"y", kPadY},
};

// A name's index here is the number stored in ScriptEvent::axis. Entries 4 and 5 are the triggers
// and take only 0..1.
constexpr const char* kAxisNames[] = {"lx", "ly", "rx", "ry", "lt", "rt"};

std::string Lower(std::string_view s) {
  std::string out(s);
  // Going through unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A whole token as an integer, decimal or 0x hexadecimal.
bool ParseInt(std::string_view s, std::int64_t* out) {
  int base = 10;
  // Requiring more than two characters means a bare "0x" stays in base 10 and fails at the 'x'.
  // "0x1000" parses as 4096.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out, base);
  // The whole token must be used, so "12ms" fails. A value too large for int64 fails with
  // result_out_of_range.
  return ec == std::errc() && end == s.data() + s.size();
}

bool ParseFloat(const std::string& s, float* out) {
  // The classic locale makes '.' the decimal point whatever the global locale is. The eof check
  // rejects trailing text such as "0.5x".
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  double v;
  if (!(in >> v) || !in.eof() || !std::isfinite(v)) return false;
  *out = static_cast<float>(v);
  return true;
}

// Splits only on spaces and tabs. A run of blanks never yields an empty word.
std::vector<std::string> Split(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// The rest of the line after the first n words, trimmed: a path may hold
// blanks.
std::string RestAfter(std::string_view line, int n) {
  // Skips words the same way Split does. For "100 screenshot my shot.png" with n = 2 it returns
  // "my shot.png".
  std::size_t i = 0;
  for (int w = 0; w < n; ++w) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  std::string_view rest = line.substr(i);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  return std::string(rest);
}

// Parses one non-empty, non-comment line; returns "" or what is wrong.
std::string ParseLine(std::string_view line, ScriptEvent* ev) {
  // w is never empty here, because ParseScript passes only lines that have a non-blank character.
  const std::vector<std::string> w = Split(line);
  std::int64_t ms;
  if (!ParseInt(w[0], &ms) || ms < 0) return "time '" + w[0] + "' is not a whole number of ms";
  // kMaxScriptMs is 86400000.
  if (ms > kMaxScriptMs) return "time '" + w[0] + "' is beyond 24 hours (86400000 ms)";
  ev->ms = ms;
  if (w.size() < 2) return "command missing after the time";
  const std::string cmd = Lower(w[1]);
  if (cmd == "quit") {
    if (w.size() != 2) return "quit takes nothing more";
    ev->kind = ScriptEvent::kQuit;
    return "";
  }
  if (cmd == "screenshot" || cmd == "dump") {
    ev->kind = cmd == "dump" ? ScriptEvent::kDump : ScriptEvent::kScreenshot;
    ev->path = RestAfter(line, 2);
    if (ev->path.empty()) return cmd + " needs a file path";
    // The file system would see only the part before it.
    if (ev->path.find('\0') != std::string::npos) return cmd + " path holds a NUL character";
    return "";
  }
  if (cmd == "key") {
    if (w.size() != 4) return "expected: <ms> key down|up <code>";
    const std::string dir = Lower(w[2]);
    if (dir != "down" && dir != "up") return "key needs down or up, not '" + w[2] + "'";
    std::int64_t code;
    // The 0..255 bound is required because the code indexes the runner's 256-entry key arrays.
    if (!ParseInt(w[3], &code) || code < 0 || code > 255) {
      return "key code '" + w[3] + "' is not 0..255";
    }
    ev->kind = dir == "down" ? ScriptEvent::kKeyDown : ScriptEvent::kKeyUp;
    ev->code = static_cast<int>(code);
    return "";
  }
  if (cmd == "pad") {
    std::int64_t slot;
    if (w.size() < 4) return "expected: <ms> pad <slot> <action> ...";
    // The slot indexes the runner's four-entry per-pad arrays, and only slots 0..3 are accepted.
    if (!ParseInt(w[2], &slot) || slot < 0 || slot > 3)
      return "pad slot '" + w[2] + "' is not 0..3";
    ev->slot = static_cast<int>(slot);
    const std::string action = Lower(w[3]);
    if (action == "connect" || action == "disconnect") {
      if (w.size() != 4) return action + " takes nothing more";
      ev->kind = action == "connect" ? ScriptEvent::kPadConnect : ScriptEvent::kPadDisconnect;
      return "";
    }
    // Apart from connect and disconnect, every pad action takes exactly one more word.
    if (w.size() != 5) return "expected: <ms> pad <slot> down|up <button> or <axis> <value>";
    if (action == "down" || action == "up") {
      ev->kind = action == "down" ? ScriptEvent::kPadDown : ScriptEvent::kPadUp;
      const std::string name = Lower(w[4]);
      for (const ButtonName& b : kButtonNames) {
        if (name == b.name) {
          ev->code = b.bit;
          return "";
        }
      }
      std::int64_t bits;
      // Any non-zero 16-bit mask is accepted, so "0x3" presses two buttons in one event.
      if (!ParseInt(w[4], &bits) || bits <= 0 || bits > 0xFFFF) {
        return "unknown pad button '" + w[4] + "'";
      }
      ev->code = static_cast<int>(bits);
      return "";
    }
    for (int a = 0; a < 6; ++a) {
      if (action != kAxisNames[a]) continue;
      float v;
      const float lo = a >= 4 ? 0.0f : -1.0f;
      if (!ParseFloat(w[4], &v) || v < lo || v > 1.0f) {
        return action + " value '" + w[4] + "' is not in " + (a >= 4 ? "0..1" : "-1..1");
      }
      ev->kind = ScriptEvent::kPadAxis;
      ev->axis = a;
      ev->value = v;
      return "";
    }
    return "unknown pad action '" + w[3] + "'";
  }
  return "unknown command '" + w[1] + "'";
}

}  // namespace

// Stops at the first bad line, so error reports only that line.
bool ParseScript(std::string_view text, std::vector<ScriptEvent>* events, std::string* error) {
  events->clear();
  int lineNo = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line with no newline is still handled, and the loop then ends because text becomes
    // empty.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNo;
    // Strips the carriage return of CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    // A line is a comment only when '#' is its first non-blank character.
    if (first == std::string_view::npos || line[first] == '#') continue;
    ScriptEvent ev;
    ev.line = lineNo;
    const std::string problem = ParseLine(line, &ev);
    if (!problem.empty()) {
      *error = "line " + std::to_string(lineNo) + ": " + problem;
      // Cleared so the caller never receives a partial list.
      events->clear();
      return false;
    }
    events->push_back(std::move(ev));
  }
  // The stable sort keeps file order among events with equal times. This lets "100 key down"
  // followed by "100 key up" reach BeforeFrame in that order.
  std::stable_sort(events->begin(), events->end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.ms < b.ms; });
  return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptEvent>* events, std::string* error) {
  events->clear();
  std::FILE* file = OpenFileUtf8(path, "rb");
  if (!file) {
    *error = std::string("cannot open the script: ") + std::strerror(errno);
    return false;
  }
  // Read in blocks up to the bound (a pipe has no size to ask for); a folder
  // opens but fails to read.
  std::string text;
  char buf[65536];
  bool tooLarge = false;
  std::size_t n;
  // Reading stops once the text grows past the bound, so at most one block beyond it is read.
  // fread returns 0 both at end of file and on error.
  while (!tooLarge && (n = std::fread(buf, 1, sizeof buf, file)) > 0) {
    text.append(buf, n);
    tooLarge = text.size() > kMaxScriptBytes;
  }
  const bool failed = std::ferror(file) != 0;
  // errno is saved before fclose can change it.
  const int readErrno = errno;
  std::fclose(file);
  if (failed) {
    *error = std::string("cannot read the script: ") + std::strerror(readErrno);
    return false;
  }
  if (tooLarge) {
    *error = "the script is larger than " + std::to_string(kMaxScriptMiB) + " MiB";
    return false;
  }
  return ParseScript(text, events, error);
}

std::int64_t FrameTime(std::int64_t frame) {
  // Frame 1 gives 16.67, rounded to 17; frame 2 gives 33; frame 3 gives 50.
  return RoundHalfEven(static_cast<double>(frame) * 1000.0 / 60.0);
}

ScriptRunner::ScriptRunner(std::vector<ScriptEvent> events, ScriptedClock* clock,
                           ScriptedKeyboard* keyboard, ScriptedPads* pads)
    : events_(std::move(events)), clock_(clock), keyboard_(keyboard), pads_(pads) {}

void ScriptRunner::BeforeFrame(std::int64_t frame) {
  const std::int64_t now = FrameTime(frame);
  clock_->now = now;
  // Releases held over from the last frame, whose presses came in that same
  // frame: a tap shorter than a frame counts as held for one frame, as it
  // does on the real keyboard and pads.
  for (int code = 0; code < 256; ++code) {
    // Each key released here went down last frame, so it was held for exactly that one frame.
    if (releaseKey_[code]) keyboard_->Release(code);
  }
  releaseKey_.fill(false);
  // These flags are reset every frame, so an "up" arriving in a later frame releases the key at
  // once.
  pressedKey_.fill(false);
  for (int slot = 0; slot < 4; ++slot) {
    if (releaseButtons_[slot]) SetButtons(slot, buttons_[slot] & ~releaseButtons_[slot]);
  }
  releaseButtons_.fill(0);
  pressedButtons_.fill(0);

  // The events are sorted, so the loop stops at the first one still in the future. An event at 20
  // ms is skipped by frame 1 (17 ms) and applied in frame 2 (33 ms).
  for (; next_ < events_.size() && events_[next_].ms <= now; ++next_) {
    const ScriptEvent& ev = events_[next_];
    // Non-pad events keep slot 0, so this index is valid for every kind of event.
    PadState& pad = pads_->state[ev.slot];
    const auto bits = static_cast<std::uint16_t>(ev.code);
    switch (ev.kind) {
      case ScriptEvent::kKeyDown:
        keyboard_->Press(ev.code);
        pressedKey_[ev.code] = true;
        // A "down" after an "up" in the same frame cancels the pending release, and the key stays
        // held.
        releaseKey_[ev.code] = false;
        break;
      case ScriptEvent::kKeyUp:
        if (pressedKey_[ev.code]) {
          releaseKey_[ev.code] = true;
        } else {
          keyboard_->Release(ev.code);
        }
        break;
      case ScriptEvent::kPadConnect:
        pads_->connected[ev.slot] = true;
        break;
      case ScriptEvent::kPadDisconnect:
        pads_->connected[ev.slot] = false;
        // Clears the axes, the held bits and any pending release, so a pad that connects again
        // starts out neutral.
        pad = PadState{};
        buttons_[ev.slot] = 0;
        pressedButtons_[ev.slot] = releaseButtons_[ev.slot] = 0;
        break;
      case ScriptEvent::kPadDown:
        pressedButtons_[ev.slot] |= bits;
        releaseButtons_[ev.slot] &= static_cast<std::uint16_t>(~bits);
        SetButtons(ev.slot, buttons_[ev.slot] | bits);
        break;
      case ScriptEvent::kPadUp:
        // Bits pressed in this frame have their release put off until the next frame, and the
        // other bits are cleared now. Example: 0x1 is held from an earlier frame, then this frame
        // has down 0x2 and up 0x3. The buttons become 0x2, and 0x2 is released in the next frame.
        releaseButtons_[ev.slot] |= bits & pressedButtons_[ev.slot];
        SetButtons(ev.slot, buttons_[ev.slot] & ~(bits & ~pressedButtons_[ev.slot]));
        break;
      case ScriptEvent::kPadAxis: {
        // This order matches kAxisNames and ScriptEvent::axis.
        float* axes[] = {&pad.thumbLX, &pad.thumbLY,     &pad.thumbRX,
                         &pad.thumbRY, &pad.leftTrigger, &pad.rightTrigger};
        *axes[ev.axis] = ev.value;
        break;
      }
      case ScriptEvent::kScreenshot:
      case ScriptEvent::kDump:
        // These pointers stay valid because events_ is never resized after the runner is
        // constructed.
        outputs_.push_back(&ev);
        break;
      case ScriptEvent::kQuit:
        RequestClose();
        break;
    }
  }
}

void ScriptRunner::SetButtons(int slot, unsigned bits) {
  buttons_[slot] = static_cast<std::uint16_t>(bits);
  // The button word widened with its sign, as the real pads give it.
  pads_->state[slot].buttons = static_cast<std::int16_t>(buttons_[slot]);
}

// Every queued output is attempted even after one has failed, and each failure is reported.
bool ScriptRunner::AfterFrame() {
  bool ok = true;
  for (const ScriptEvent* ev : outputs_) {
    bool written;
    if (ev->kind == ScriptEvent::kDump) {
      written = WriteDump(ev->path);
    } else {
      std::vector<std::uint8_t> pixels;
      int w = 0, h = 0;
      // A failed read-back skips writing the PNG and counts as a failure.
      written = Plat().render->ReadPixels(&pixels, &w, &h) &&
                WritePngFile(ev->path, pixels.data(), w, h);
    }
    if (!written) {
      std::fprintf(stderr, "plodix: script line %d: cannot write %s\n", ev->line, ev->path.c_str());
      ok = false;
    }
  }
  // Clearing the queue lets Done become true and keeps outputs from being written twice.
  outputs_.clear();
  return ok;
}

}  // namespace plodix
