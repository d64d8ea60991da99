#include "platform/web_page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace plodix {

#ifdef __EMSCRIPTEN__

// The page's script (web/index.html) defines these functions on Module;
// without them (another page) nothing happens.
void WebRunEnded(int exitCode) {
  EM_ASM({ if (Module.plodixRunEnded) Module.plodixRunEnded($0); }, exitCode);
}

void WebFrameDone(double milliseconds) {
  EM_ASM({ if (Module.plodixFrameDone) Module.plodixFrameDone($0); }, milliseconds);
}

#else

void WebRunEnded(int) {}
void WebFrameDone(double) {}

#endif

}  // namespace plodix
