// The time-of-day texts: their shapes, which file names and the records'
// dates rely on.
#include <gtest/gtest.h>

#include <regex>

#include "platform/wall_clock.h"

namespace plodix {
namespace {

TEST(WallClock, TextsHaveTheirFixedShapes) {
  EXPECT_TRUE(std::regex_match(UtcTimeText(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << UtcTimeText();
  EXPECT_TRUE(std::regex_match(LocalTimeStamp(), std::regex(R"(\d{8}-\d{6})"))) << LocalTimeStamp();
}

}  // namespace
}  // namespace plodix
