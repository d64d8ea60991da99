// Script loader: any file either loads into well-formed events ordered by
// time, or fails with a message naming a line; what the file read gives is
// exactly what parsing its bytes gives. The events are then played into the
// fakes (input only: screenshots and dumps are never written).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/script.h"
#include "support/fake_platform.h"
#include "app/state.h"

namespace {

bool WellFormed(const plodix::ScriptEvent& ev) {
  using plodix::ScriptEvent;
  if (ev.ms < 0 || ev.ms > plodix::kMaxScriptMs || ev.line < 1) return false;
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
      return !ev.path.empty() && ev.path.find('\0') == std::string::npos;
    case ScriptEvent::kQuit:
      return true;
  }
  return false;
}

bool Same(const plodix::ScriptEvent& a, const plodix::ScriptEvent& b) {
  return a.ms == b.ms && a.line == b.line && a.kind == b.kind && a.code == b.code &&
         a.slot == b.slot && a.axis == b.axis && a.value == b.value && a.path == b.path;
}

// The input as a script file of the fuzzer's own.
const std::string& WriteScriptFile(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/plodix_fuzz_script_" + std::to_string(getpid()) + ".txt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plodix;
  static FakePlatform* platform = new FakePlatform();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  std::string error;
  const bool parsed = ParseScript(text, &events, &error);

  // The file path: the same verdict, the same events, the same message.
  std::vector<ScriptEvent> loaded = {ScriptEvent{}};
  std::string loadError;
  const std::string& path = WriteScriptFile(data, size);
  const bool fromFile = LoadScript(path, &loaded, &loadError);
  std::remove(path.c_str());
  if (fromFile != parsed || loadError != (parsed ? "" : error) || loaded.size() != events.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!Same(loaded[i], events[i])) std::abort();
  }

  if (!parsed) {
    if (!events.empty() || error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!WellFormed(events[i])) std::abort();
    if (i > 0 && events[i - 1].ms > events[i].ms) std::abort();
  }

  ResetAllState();
  platform->keyboard.ReleaseAll();
  platform->pads = FakePads();
  ScriptRunner runner(std::move(events), &platform->clock, &platform->keyboard, &platform->pads);
  for (std::int64_t frame = 0; frame < 8; ++frame) runner.BeforeFrame(frame);
  // A frame late enough for every event a script of sensible times holds.
  runner.BeforeFrame(std::int64_t{1} << 40);
  ResetAllState();
  return 0;
}
