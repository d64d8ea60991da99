// The clock, keyboard and pads of a scripted run: the script runner
// (app/script.h) sets the time and presses keys and buttons here, and the
// game reads them through Plat() as it would the real devices. Uses
// platform/platform.h.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace plodix {

// Stays at the time last set.
class ScriptedClock : public Clock {
 public:
  std::int64_t Milliseconds() override { return now; }
  std::int64_t now = 0;
};

// Keys stay down from Press to Release. The runner already holds a key that
// went down and up within one frame until the next frame, so a snapshot
// has nothing to take in.
class ScriptedKeyboard : public Keyboard {
 public:
  void Snapshot() override {}
  bool KeyDown(int code) const override { return code >= 0 && code < 256 && down[code]; }
  bool AnyKeyDown() const override;
  // Codes outside 0..255 are ignored.
  void Press(int code) { if (code >= 0 && code < 256) down[code] = true; }
  void Release(int code) { if (code >= 0 && code < 256) down[code] = false; }
  void ReleaseAll() { down.fill(false); }
  std::array<bool, 256> down{};
};

// Four slots whose state is set directly; an unconnected slot reads as
// empty.
class ScriptedPads : public Pads {
 public:
  bool Available() const override { return available; }
  bool Read(int slot, PadState* out) override;
  bool available = true;
  std::array<bool, 4> connected{};
  std::array<PadState, 4> state{};
};

// The platform of a scripted run: base (the SDL window, renderer and sound)
// with its clock, keyboard, pads and random source replaced by these.
inline Platform WithScriptedInput(Platform base, ScriptedClock* clock, ScriptedKeyboard* keyboard,
                                  ScriptedPads* pads, Random* random) {
  base.clock = clock;
  base.keyboard = keyboard;
  base.pads = pads;
  base.random = random;
  return base;
}

}  // namespace plodix
