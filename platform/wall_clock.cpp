/*
 * Reads the system clock three ways: the calendar time as UTC text and as local text, each
 * converted with the thread-safe gmtime/localtime variant of its platform, and the steady clock as
 * a millisecond count.
 */
#include "platform/wall_clock.h"

#include <chrono>
#include <ctime>

namespace plodix {

std::string UtcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  const bool known = gmtime_s(&utc, &now) == 0;
#else
  const bool known = gmtime_r(&now, &utc) != nullptr;
#endif
  char text[32] = "";
  // The ISO form is 20 characters plus the terminator, well within the 32-byte buffer.
  if (known) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char stamp[32] = "";
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

std::int64_t SteadyMs() {
  using namespace std::chrono;
  // Only differences between two readings mean anything, since the epoch of steady_clock is
  // unspecified.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace plodix
