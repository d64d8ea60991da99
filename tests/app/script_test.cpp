// Scripts: the line format, its errors, the virtual clock and how events
// reach the fakes.
#include "app/script.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/fake_platform.h"
#include "app/state.h"

namespace plodix {
namespace {

// Lines may have leading or trailing blanks and CRLF endings, command words ignore case, and codes
// may be decimal or hex: 28 and 0x1c give the same key.
TEST(Script, ParsesEveryCommand) {
  const char* text =
      "# a comment\n"
      "\n"
      "  100 key down 28\r\n"
      "200 KEY UP 0x1c\n"
      "300 pad 1 connect\n"
      "310 pad 1 down a\n"
      "320 pad 1 up 0x8000\n"
      "330 pad 1 ly -1\n"
      "340 pad 1 rt 0.25\n"
      "350 pad 1 disconnect\n"
      "400 screenshot out dir/shot 1.png  \n"
      "400 dump state.json\n"
      "50 quit\n";
  std::vector<ScriptEvent> ev;
  std::string error;
  ASSERT_TRUE(ParseScript(text, &ev, &error)) << error;
  // Thirteen lines give eleven events, because the comment line and the blank line give none.
  ASSERT_EQ(ev.size(), 11u);
  // Events are sorted by time, so the 50 ms quit comes first while keeping its source line number,
  // 13.
  EXPECT_EQ(ev[0].kind, ScriptEvent::kQuit);  // ordered by time
  EXPECT_EQ(ev[0].line, 13);
  EXPECT_EQ(ev[1].kind, ScriptEvent::kKeyDown);
  EXPECT_EQ(ev[1].code, 28);
  EXPECT_EQ(ev[2].kind, ScriptEvent::kKeyUp);
  EXPECT_EQ(ev[2].code, 28);
  EXPECT_EQ(ev[3].kind, ScriptEvent::kPadConnect);
  EXPECT_EQ(ev[3].slot, 1);
  EXPECT_EQ(ev[4].code, kPadA);
  EXPECT_EQ(ev[5].kind, ScriptEvent::kPadUp);
  EXPECT_EQ(ev[5].code, 0x8000);
  // The ly word maps to axis 1 and rt to axis 5.
  EXPECT_EQ(ev[6].axis, 1);
  EXPECT_EQ(ev[6].value, -1.0f);
  EXPECT_EQ(ev[7].axis, 5);
  EXPECT_EQ(ev[7].value, 0.25f);
  EXPECT_EQ(ev[8].kind, ScriptEvent::kPadDisconnect);
  EXPECT_EQ(ev[9].kind, ScriptEvent::kScreenshot);
  // Spaces inside the path are kept, but the trailing blanks are dropped.
  EXPECT_EQ(ev[9].path, "out dir/shot 1.png");
  EXPECT_EQ(ev[10].kind, ScriptEvent::kDump);
  // Both 400 ms events keep their file order, screenshot before dump.
  EXPECT_EQ(ev[10].ms, 400);
}

TEST(Script, BadLinesAreNamedByNumber) {
  const char* cases[] = {
      "abc quit",
      "-5 quit",
      "10",
      "10 jump",
      "10 key down 256",
      "10 key press 28",
      "10 key down",
      "10 pad 4 connect",
      "10 pad 0 down z",
      "10 pad 0 down 0",
      "10 pad 0 lx 1.5",
      "10 pad 0 lt -0.1",
      "10 pad 0 lx nan",
      "10 screenshot",
      "10 quit now",
      "10 pad 0 connect x",
      "10 pad 0 wiggle 1",
      "10 key down 1.5",
      "86400001 quit",  // times are bounded to 24 hours
      "9223372036854775807 quit",
      "99999999999999999999 quit",
  };
  for (const char* bad : cases) {
    std::vector<ScriptEvent> ev;
    std::string error;
    const std::string text = std::string("0 key down 1\n# fine\n") + bad + "\n10 quit\n";
    EXPECT_FALSE(ParseScript(text, &ev, &error)) << bad;
    // An rfind at position 0 returns 0 only when the error starts with the prefix.
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << bad << " -> " << error;
    EXPECT_TRUE(ev.empty());
  }
}

TEST(Script, FramesRunOnASixtyHertzClock) {
  // Frame n runs at n * 1000 / 60 ms rounded to the nearest ms: frame 1 is 16.67, giving 17, and
  // frame 59 is 983.33, giving 983.
  const std::int64_t cases[][2] = {{0, 0},    {1, 17},    {2, 33},    {3, 50},
                                   {59, 983}, {60, 1000}, {61, 1017}, {3600, 60000}};
  for (const auto& c : cases) EXPECT_EQ(FrameTime(c[0]), c[1]) << c[0];
}

TEST(Script, EventsReachTheFakesInTheirFrame) {
  std::vector<ScriptEvent> ev;
  std::string error;
  ASSERT_TRUE(
      ParseScript("17 key down 57\n"
                  "18 key up 57\n"
                  "20 pad 2 connect\n"
                  "20 pad 2 down y\n"
                  "20 pad 2 down lb\n"
                  "20 pad 2 lx -0.5\n"
                  "40 pad 2 up y\n"
                  "50 quit\n",
                  &ev, &error))
      << error;
  // RunFrame reads process-wide state, so it is cleared both before and after this test.
  ResetAllState();
  FakePlatform fake;
  ScriptRunner runner(std::move(ev), &fake.clock, &fake.keyboard, &fake.pads);

  // Frame 0 sets the clock to 0 ms and applies nothing, since the earliest event is at 17 ms.
  runner.BeforeFrame(0);
  EXPECT_EQ(fake.clock.now, 0);
  EXPECT_FALSE(fake.keyboard.AnyKeyDown());
  runner.BeforeFrame(1);  // 17 ms
  EXPECT_TRUE(fake.keyboard.KeyDown(57));
  // At 33 ms the 18 ms key up and all four 20 ms pad events have been applied.
  runner.BeforeFrame(2);  // 33 ms
  EXPECT_FALSE(fake.keyboard.KeyDown(57));
  PadState s;
  ASSERT_TRUE(fake.pads.Read(2, &s));
  EXPECT_EQ(s.buttons, static_cast<std::int16_t>(kPadY | kPadLeftShoulder));  // sign-widened
  EXPECT_EQ(s.thumbLX, -0.5f);
  // At 50 ms the 40 ms release and the 50 ms quit apply, which uses up every event.
  runner.BeforeFrame(3);  // 50 ms
  ASSERT_TRUE(fake.pads.Read(2, &s));
  EXPECT_EQ(s.buttons, kPadLeftShoulder);
  EXPECT_TRUE(runner.Done());
  EXPECT_EQ(RunFrame(), FrameResult::kClosed);  // the quit is this pass's close request
  ResetAllState();
}

TEST(Script, DownAndUpInOneFrameIsOnePress) {
  // Frame 2 runs at 33 ms, frame 3 at 50 ms.
  std::vector<ScriptEvent> ev;
  std::string error;
  ASSERT_TRUE(
      ParseScript("20 key down 28\n25 key up 28\n"
                  "21 key down 30\n22 key up 30\n23 key down 30\n"
                  "0 pad 0 connect\n"
                  "21 pad 0 down a\n22 pad 0 up a\n"
                  "21 pad 0 down b\n",
                  &ev, &error))
      << error;
  FakePlatform fake;
  ScriptRunner runner(std::move(ev), &fake.clock, &fake.keyboard, &fake.pads);
  PadState s;
  // Frame 1 at 17 ms applies only the 0 ms pad connect, so no key is down yet.
  runner.BeforeFrame(1);
  EXPECT_FALSE(fake.keyboard.AnyKeyDown());
  runner.BeforeFrame(2);
  // Key 28 goes down at 20 ms and up at 25 ms, both before frame 2 at 33 ms, yet it still reads as
  // down here; pad A shows the same for its 21 and 22 ms events.
  EXPECT_TRUE(fake.keyboard.KeyDown(28));  // the tap is held for this frame
  EXPECT_TRUE(fake.keyboard.KeyDown(30));
  ASSERT_TRUE(fake.pads.Read(0, &s));
  EXPECT_EQ(s.buttons, kPadA | kPadB);
  runner.BeforeFrame(3);
  EXPECT_FALSE(fake.keyboard.KeyDown(28));  // and only for this frame
  EXPECT_TRUE(fake.keyboard.KeyDown(30));   // down again last: stays down
  ASSERT_TRUE(fake.pads.Read(0, &s));
  EXPECT_EQ(s.buttons, kPadB);
}

TEST(Script, NulInAnOutputPathIsABadLine) {
  // The file system would see only "a": the line is refused, not cut short.
  using namespace std::string_literals;
  std::vector<ScriptEvent> ev;
  std::string error;
  // The s suffix keeps the embedded NUL in the std::string, whereas a plain literal would end at
  // "a".
  EXPECT_FALSE(ParseScript("10 dump ok.json\n10 screenshot a\0b.png\n"s, &ev, &error));
  EXPECT_EQ(error, "line 2: screenshot path holds a NUL character");
}

}  // namespace
}  // namespace plodix
