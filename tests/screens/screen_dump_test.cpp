/*
 * Checks that the screen section of the state dump reports the front end's globals: six values are
 * set by hand, and each one comes back under its own key.
 */
#include "app/screen_dump.h"

#include "screens_fixture.h"

namespace plodix::testing {
namespace {

using ScreenDumpTest = ScreensTest;

TEST_F(ScreenDumpTest, DumpCarriesTheFrontEndState) {
  // Starts from an empty section list, so only the screen section added next feeds the dump.
  ResetDumpSections();
  AddScreenDumpSection();
  TitlePhase = 8;
  MainMenuIndex = 3;
  OptionsCursor = 2;
  ResolutionIndex = 1;
  WindowedChoice = 0;
  RestartNeeded = 1;
  const nlohmann::json dump = DumpState();
  EXPECT_EQ(dump["TitlePhase"], 8);
  EXPECT_EQ(dump["MainMenuIndex"], 3);
  EXPECT_EQ(dump["OptionsCursor"], 2);
  EXPECT_EQ(dump["ResolutionIndex"], 1);
  EXPECT_EQ(dump["WindowedChoice"], 0);
  EXPECT_EQ(dump["RestartNeeded"], 1);
  ResetDumpSections();
}

}  // namespace
}  // namespace plodix::testing
