/*
 * Keeps the one installed Platform and the silent services it falls back on. Installed() holds a
 * copy of SilentPlatform() until SetPlatform overwrites it. SetPlatform then fills any empty slot
 * from the silent services, so Plat() never hands out a null slot.
 */
#include "platform/platform.h"

#include <cassert>
#include <cstdint>

#include "platform/media_file.h"
#include "platform/silent_services.h"

namespace plodix {
namespace {

// A function-local static, so the installed copy is the silent platform from the first call on,
// whichever caller comes first.
Platform& Installed() {
  static Platform platform = SilentPlatform();
  return platform;
}

// Each slot of p left empty takes the service of `from`.
void FillFrom(const Platform& from, Platform* p) {
  if (!p->clock) p->clock = from.clock;
  if (!p->random) p->random = from.random;
  if (!p->keyboard) p->keyboard = from.keyboard;
  if (!p->pads) p->pads = from.pads;
  if (!p->audio) p->audio = from.audio;
  if (!p->window) p->window = from.window;
  if (!p->render) p->render = from.render;
  if (!p->budget) p->budget = from.budget;
}

}  // namespace

bool Platform::Complete() const {
  return clock && random && keyboard && pads && audio && window && render && budget;
}

const Platform& SilentPlatform() {
  static StoppedClock clock;
  static LowestRandom random;
  static NoKeyboard keyboard;
  static NoPads pads;
  static SilentAudio audio;
  static NoWindow window;
  static NoRenderBackend render;
  // With UINT64_MAX as the limit, Take refuses only once what is held comes within the asked bytes
  // of that maximum.
  static MediaBudget budget(UINT64_MAX);
  static const Platform platform{&clock, &random, &keyboard, &pads,
                                 &audio, &window, &render,   &budget};
  return platform;
}

const Platform& Plat() { return Installed(); }

void SetPlatform(const Platform& platform) {
  assert(platform.Complete() && "every platform slot needs a service");
  Platform& installed = Installed();
  // The copy comes first and the filling after it, so a release build, where the assert is gone,
  // still ends with no null slot.
  installed = platform;
  FillFrom(SilentPlatform(), &installed);
}

}  // namespace plodix
