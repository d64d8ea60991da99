// What a test does when something it needs from outside the build is missing
// (a virtual X server, xdotool, the built game, a video driver): it skips on
// a developer's machine, but fails when the environment variable CI is set
// (non-empty), so that a run which could not test counts as a failure there,
// never as a pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace plodix::testsupport {

// Whether this build carries AddressSanitizer, whose shadow memory and
// quarantine of freed blocks make resident-memory bounds meaningless.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

// Records the skip or, in CI, a fatal failure; the caller returns at once:
//   if (!ready) return MissingPrerequisite("Xvfb is needed");
// Called from SetUp, either result keeps the test body from running.
inline void MissingPrerequisite(const std::string& what) {
  if (RunningInCi()) FAIL() << what << " (missing; CI is set, so this fails instead of skipping)";
  GTEST_SKIP() << what;
}

}  // namespace plodix::testsupport
