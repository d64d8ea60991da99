/*
 * Checks tweens that ease a value over time by a named curve, read against the fake clock, which
 * SetUp sets to 1000 ms. The tests start tweens and read them with TweenValue, then pause, resume,
 * restart and free them. Past its end, a tween without an owner reads TweenFinished; one with an
 * owner keeps its final value, and every read queues the owner in FinishedOwners. TearDown clears
 * tweens before curves.
 */
#include "tween/tween.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "tween/curves.h"

namespace plodix {
namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCurves();
    fake.clock.now = 1000;
  }
  void TearDown() override {
    ResetTweens();
    ResetCurves();
  }
  void At(std::int64_t ms) { fake.clock.now = ms; }
  FakePlatform fake;
  // Used only as a non-null owner to compare against; the tests never read through it.
  Effect* const effect = reinterpret_cast<Effect*>(0x1234);
};

TEST_F(TweenTest, StartCopiesArgumentsAndReadsTheClock) {
  std::string name = "easeLinear";
  Tween* t = StartTween(name, 10, 90, 500, effect);
  // Changing the caller's string afterwards shows that the tween holds its own copy of the name.
  name = "overwritten";
  EXPECT_EQ(t->curveName, "easeLinear");
  EXPECT_EQ(t->startTime, 1000.0f);
  EXPECT_EQ(t->owner, effect);
  EXPECT_EQ(t->pausedAt, 0.0);
  At(1250);
  // Linear at 250 of 500 ms: 10 + 90 * 0.5 = 55.
  EXPECT_EQ(TweenValue(t), 55.0f);
}

TEST_F(TweenTest, EndWithAndWithoutOwner) {
  Tween* none = StartTween("easeOutBounce", 20, -20, 200, nullptr);
  Tween* owned = StartTween("easeOutBounce", 20, -20, 200, effect);
  Tween* hold = StartTween("easeOutBounce", 20, -20, 200, HoldOwner);
  At(1200);  // exactly at the duration: still the curve
  EXPECT_NEAR(TweenValue(none), 0.0f, 1e-5);
  EXPECT_NEAR(TweenValue(owned), 0.0f, 1e-5);
  EXPECT_TRUE(FinishedOwners().empty());
  At(1201);
  EXPECT_EQ(TweenValue(none), TweenFinished);
  EXPECT_EQ(TweenValue(owned), 0.0f);
  EXPECT_EQ(TweenValue(hold), 0.0f);
  EXPECT_EQ(TweenValue(hold), 0.0f);
  EXPECT_EQ(TweenValue(owned), 0.0f);
  // Every read past the end queues the owner again.
  EXPECT_EQ(FinishedOwners(), (std::vector<Effect*>{effect, HoldOwner, HoldOwner, effect}));
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(HoldOwner), -1);
}

TEST_F(TweenTest, PauseFreezesAndResumeContinues) {
  Tween* t = StartTween("easeLinear", 0, 1000, 1000, effect);
  At(1300);
  PauseTween(t);
  EXPECT_EQ(t->pausedAt, 1300.0);
  At(6300);
  EXPECT_EQ(TweenValue(t), 300.0f);
  PauseTween(t);  // a second pause keeps the first moment
  At(6400);
  EXPECT_EQ(TweenValue(t), 300.0f);
  ResumeTween(t);
  EXPECT_EQ(t->pausedAt, 0.0);
  // Resume shifts the start by the 5100 ms spent paused (1300 to 6400), giving 1000 + 5100 = 6100,
  // so the 300 ms already run are kept.
  EXPECT_EQ(t->startTime, 6100.0f);
  EXPECT_EQ(TweenValue(t), 300.0f);
  At(6500);
  EXPECT_EQ(TweenValue(t), 400.0f);
  ResumeTween(t);  // not paused: nothing moves
  EXPECT_EQ(TweenValue(t), 400.0f);
  At(7100);
  // At 7100 the 1000 ms duration has just run out, which still reads the curve's end rather than
  // the finished state.
  EXPECT_EQ(TweenValue(t), 1000.0f);
  EXPECT_TRUE(FinishedOwners().empty());
  At(7101);
  TweenValue(t);
  EXPECT_EQ(FinishedOwners().size(), 1u);
}

// pausedAt reads 0.0 on a running tween, so a pause taken at clock 0 must still be told apart.
TEST_F(TweenTest, PauseAtClockZeroStillPauses) {
  At(0);
  Tween* t = StartTween("easeLinear", 0, 100, 100, nullptr);
  PauseTween(t);
  At(50);
  EXPECT_EQ(TweenValue(t), 0.0f);
  ResumeTween(t);
  At(60);
  EXPECT_EQ(TweenValue(t), 10.0f);
}

TEST_F(TweenTest, RestartReplaysAFinishedTween) {
  Tween* t = StartTween("easeInQuad", 0, 100, 100, nullptr);
  At(1500);
  EXPECT_EQ(TweenValue(t), TweenFinished);
  RestartTween(t);
  EXPECT_EQ(TweenValue(t), 0.0f);
  At(1550);
  // easeInQuad at half the duration: 100 * 0.5^2 = 25.
  EXPECT_EQ(TweenValue(t), 25.0f);
}

TEST_F(TweenTest, RestartWhilePausedWaitsAtTheBeginning) {
  Tween* t = StartTween("easeLinear", 0, 100, 100, nullptr);
  At(1050);
  PauseTween(t);
  At(1070);
  // A restart during a pause sends the tween back to its start but keeps it paused. It reads 0 at
  // 1090, then runs 10 ms after resuming to read 10.
  RestartTween(t);
  At(1090);
  EXPECT_EQ(TweenValue(t), 0.0f);
  ResumeTween(t);
  At(1100);
  EXPECT_EQ(TweenValue(t), 10.0f);
}

TEST_F(TweenTest, FreeRemovesOnlyThatTweenAndHandlesStayValid) {
  Tween* a = StartTween("easeLinear", 0, 1, 10, nullptr);
  Tween* b = StartTween("easeLinear", 5, 1, 10, nullptr);
  Tween* c = StartTween("easeLinear", 7, 1, 10, nullptr);
  FreeTween(b);
  FreeTween(nullptr);
  EXPECT_EQ(Tweens().size(), 2u);
  EXPECT_EQ(TweenValue(a), 0.0f);
  EXPECT_EQ(TweenValue(c), 7.0f);
  // A null handle reads 0.
  EXPECT_EQ(TweenValue(nullptr), 0.0f);
}

TEST_F(TweenTest, LateClockReadingsLoseMillisecondPrecisionInStartTime) {
  At((1 << 24) + 1);  // beyond 2^24 ms a float start time is no longer exact
  Tween* t = StartTween("easeLinear", 0, 100, 100, nullptr);
  // 2^24 + 1 rounds to 2^24 as a float, the nearest value its 24-bit significand holds.
  EXPECT_EQ(t->startTime, static_cast<float>(1 << 24));
}

}  // namespace
}  // namespace plodix
