#include "platform/platform.h"

namespace plodix {
namespace {
Platform g_platform;
}

Platform& Plat() { return g_platform; }
void SetPlatform(const Platform& platform) { g_platform = platform; }

}  // namespace plodix
