// Script parser: any text either parses into well-formed events ordered by
// time, or fails with a message naming a line. The events are then played
// into the fakes (input only: screenshots and dumps are never written).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/script.h"
#include "platform/fake_platform.h"

namespace {

bool WellFormed(const plodix::ScriptEvent& ev) {
  using plodix::ScriptEvent;
  if (ev.ms < 0 || ev.line < 1) return false;
  switch (ev.kind) {
    case ScriptEvent::kKeyDown:
    case ScriptEvent::kKeyUp:
      return ev.code >= 0 && ev.code <= 255;
    case ScriptEvent::kPadConnect:
    case ScriptEvent::kPadDisconnect:
      return ev.slot >= 0 && ev.slot <= 3;
    case ScriptEvent::kPadDown:
    case ScriptEvent::kPadUp:
      return ev.slot >= 0 && ev.slot <= 3 && ev.code > 0 && ev.code <= 0xFFFF;
    case ScriptEvent::kPadAxis:
      return ev.slot >= 0 && ev.slot <= 3 && ev.axis >= 0 && ev.axis <= 5 &&
             ev.value >= (ev.axis >= 4 ? 0.0f : -1.0f) && ev.value <= 1.0f;
    case ScriptEvent::kScreenshot:
    case ScriptEvent::kDump:
      return !ev.path.empty();
    case ScriptEvent::kQuit:
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  static FakePlatform* platform = new FakePlatform();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  std::string error;
  if (!ParseScript(text, &events, &error)) {
    if (!events.empty() || error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!WellFormed(events[i])) std::abort();
    if (i > 0 && events[i - 1].ms > events[i].ms) std::abort();
  }

  ResetApp();
  platform->keyboard.ReleaseAll();
  platform->pads = FakePads();
  ScriptRunner runner(std::move(events), &platform->clock, &platform->keyboard, &platform->pads);
  for (std::int64_t frame = 0; frame < 8; ++frame) runner.BeforeFrame(frame);
  // A frame late enough for every event a script of sensible times holds.
  runner.BeforeFrame(std::int64_t{1} << 40);
  ResetApp();
  return 0;
}
