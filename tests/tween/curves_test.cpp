/*
 * Checks the easing curves after RegisterCurves. Each curve is called as f(t, b, c, d) and must
 * give b at t = 0 and b + c at t = d. Only the Back and Elastic families may leave the range from
 * b to b + c. Lookup by name ignores case and falls back to easeLinear, and fixed samples pin the
 * values the game's effects rely on. ResetCurves in TearDown undoes each test's registration.
 */
#include "tween/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace plodix {
namespace {

class CurvesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterCurves(); }
  void TearDown() override { ResetCurves(); }
};

// Rounds to a whole number under the current rounding mode before converting, so the apex check
// compares integers.
long Round(float v) { return std::lround(std::nearbyint(v)); }

TEST_F(CurvesTest, EveryCurveStartsAtBAndEndsAtBPlusC) {
  // AllCurves and Curves must agree on 31 entries, and each entry's name must look up its own
  // function.
  ASSERT_EQ(AllCurves().size(), 31u);
  EXPECT_EQ(Curves().size(), 31u);
  for (const CurveEntry& entry : AllCurves()) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(FindCurve(entry.name), entry.function);
    // Several durations are tried because each curve scales t by d. The second pair uses the alpha
    // range 255 to 1, with a looser tolerance because float error grows with the larger values.
    for (float d : {1.0f, 300.0f, 1000.0f}) {
      EXPECT_NEAR(entry.function(0, 3, -7, d), 3.0f, 1e-5);
      EXPECT_NEAR(entry.function(d, 3, -7, d), -4.0f, 1e-5);
      EXPECT_NEAR(entry.function(0, 255, -254, d), 255.0f, 1e-4);
      EXPECT_NEAR(entry.function(d, 255, -254, d), 1.0f, 1e-4);
    }
  }
}

TEST_F(CurvesTest, OnlyBackAndElasticCurvesOvershoot) {
  for (const CurveEntry& entry : AllCurves()) {
    std::string name = entry.name;
    bool overshoots =
        name.find("Back") != std::string::npos || name.find("Elastic") != std::string::npos;
    // Starting lo at 0 and hi at 1 means only values outside [0, 1] count as overshoot.
    float lo = 0, hi = 1;
    for (int t = 0; t <= 1000; ++t) {
      float v = entry.function(static_cast<float>(t), 0, 1, 1000);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // 1e-3 lets easeOutBounce's 7.5626 through.
    EXPECT_EQ(lo < -1e-3f || hi > 1 + 1e-3f, overshoots) << name;
  }
}

TEST_F(CurvesTest, FindCurveIgnoresCaseAndFallsBackToLinear) {
  EXPECT_NE(FindCurve("easeLinear"), nullptr);
  EXPECT_EQ(FindCurve("easeLinear")(250, 0, 100, 1000), 25.0f);
  EXPECT_EQ(FindCurve("easeOutBounce"), EaseOutBounce);
  EXPECT_EQ(FindCurve("EASEOUTBOUNCE"), EaseOutBounce);
  EXPECT_EQ(FindCurve("easeinbounce"), EaseInBounce);
  EXPECT_EQ(FindCurve("noSuchCurve"), EaseLinear);
  EXPECT_EQ(FindCurve(""), EaseLinear);
  EXPECT_EQ(FindCurve(std::string(500, 'x')), EaseLinear);
}

TEST_F(CurvesTest, EaseInOutBackOvershootsByItsOwnFactor) {
  // With b = 0 and c = 1 the extremes are the overshoot itself: about 0.0412 below 0 near t = 201
  // and mirrored above 1 near t = 799, symmetric about the midpoint.
  EaseFunction f = FindCurve("easeInOutBack");
  float lo = 1, hi = 0;
  int loT = 0, hiT = 0;
  for (int t = 0; t <= 1000; ++t) {
    float v = f(static_cast<float>(t), 0, 1, 1000);
    if (v < lo) lo = v, loT = t;
    if (v > hi) hi = v, hiT = t;
  }
  EXPECT_NEAR(lo, -0.0412, 5e-4);
  EXPECT_NEAR(hi, 1.0412, 5e-4);
  EXPECT_NEAR(loT, 201, 3);
  EXPECT_NEAR(hiT, 799, 3);
}

TEST_F(CurvesTest, BounceDetails) {
  // Just below 2/2.75 the second segment's 7.5626 lifts the value over 1.
  float below = std::nextafter(static_cast<float>(2 / 2.75), 0.0f);
  // The value must land between 1 and 1.0001, small enough to pass the 1e-3 allowance of the
  // overshoot test.
  EXPECT_GT(EaseOutBounce(below, 0, 1, 1), 1.0f);
  EXPECT_LT(EaseOutBounce(below, 0, 1, 1), 1.0001f);
  // easeInOutBounce switches halves at d / 2 exactly.
  EXPECT_FLOAT_EQ(FindCurve("easeInOutBounce")(500, 10, 8, 1000), 14.0f);
  // At t = d/2 the result is b + c/2, here 10 + 4 = 14, whatever the duration.
  EXPECT_FLOAT_EQ(FindCurve("easeInOutBounce")(150, 10, 8, 300), 14.0f);
}

// One expected value: curve name, start b, change c, duration d, time t, and the allowed distance
// from expected.
struct Sample {
  const char* curve;
  float b, c, d, t;
  double expected;
  double tolerance;
};

class CurveSamples : public CurvesTest, public ::testing::WithParamInterface<Sample> {};

TEST_P(CurveSamples, Value) {
  const Sample& s = GetParam();
  EXPECT_NEAR(FindCurve(s.curve)(s.t, s.b, s.c, s.d), s.expected, s.tolerance)
      << s.curve << " at t=" << s.t;
}

// Values the game's effects rely on.
INSTANTIATE_TEST_SUITE_P(
    GameValues, CurveSamples,
    ::testing::Values(
        // Garbage jolt: 20 -> 0 over 300 ms, rounded offsets 20, 7, -5, -7, 2, 0.
        Sample{"easeOutElastic", 20, -20, 300, 0, 20, 0.5},
        Sample{"easeOutElastic", 20, -20, 300, 15, 7, 0.5},
        Sample{"easeOutElastic", 20, -20, 300, 30, -5, 0.5},
        Sample{"easeOutElastic", 20, -20, 300, 40, -7, 0.5},
        Sample{"easeOutElastic", 20, -20, 300, 75, 2, 0.5},
        Sample{"easeOutElastic", 20, -20, 300, 150, 0, 0.5},
        // GO's horizontal scale 2 -> 1 over 1000 ms.
        Sample{"easeOutElastic", 2, -1, 1000, 100, 0.75, 1e-5},
        Sample{"easeOutElastic", 2, -1, 1000, 150, 0.646, 1e-3},
        Sample{"easeOutElastic", 2, -1, 1000, 200, 0.875, 1e-5},
        Sample{"easeOutElastic", 2, -1, 1000, 300, 1.125, 1e-5},
        // READY's scale and GO's alpha.
        Sample{"easeInQuart", 1, 1, 1000, 500, 1.0625, 1e-6},
        Sample{"easeInExpo", 255, -254, 1000, 500, 247, 0.5},
        Sample{"easeInExpo", 255, -254, 1000, 900, 128, 0.5},
        Sample{"easeInExpo", 255, -254, 1000, 1000, 1, 1e-4},
        // Landing squash and rebound.
        Sample{"easeOutCubic", 0, 20, 100, 50, 17.5, 1e-5},
        Sample{"easeOutBounce", 20, -20, 200, 73, 0, 0.5},
        Sample{"easeOutBounce", 20, -20, 200, 200, 0, 1e-4},
        // Fall of a lost well: 100 -> 900 over 1500 ms, apex near 630 ms.
        Sample{"easeInBack", 100, 800, 1500, 630, 20, 0.5},
        // Half-way points of the symmetric curves.
        Sample{"easeInOutQuad", 0, 1, 1000, 500, 0.5, 1e-6},
        Sample{"easeInOutSine", 0, 1, 1000, 500, 0.5, 1e-6},
        Sample{"easeInOutExpo", 0, 1, 1000, 500, 0.5, 1e-6},
        Sample{"easeInOutElastic", 0, 1, 1000, 500, 0.5, 1e-6},
        Sample{"EaseLinear", 0, 100, 1000, 333, 33.3, 1e-4}));

// Easing from 100 by 800, the curve first dips below 100. Every millisecond is scanned for the
// lowest point, which must round to 20 and fall within 10 ms of 630.
TEST_F(CurvesTest, FallApexIsNear630Ms) {
  EaseFunction f = FindCurve("easeInBack");
  int apexT = 0;
  float apex = 1e9f;
  for (int t = 0; t <= 1500; ++t) {
    float v = f(static_cast<float>(t), 100, 800, 1500);
    if (v < apex) apex = v, apexT = t;
  }
  EXPECT_EQ(Round(apex), 20);
  EXPECT_NEAR(apexT, 630, 10);
}

// With c = 0 an elastic curve must return b exactly, not merely nearby, at a time inside the
// duration.
TEST_F(CurvesTest, ElasticCurvesWithoutChangeStayAtStart) {
  for (const char* name : {"easeOutElastic", "easeInElastic", "easeInOutElastic"}) {
    EXPECT_EQ(FindCurve(name)(100, 5, 0, 300), 5.0f) << name;
  }
}

}  // namespace
}  // namespace plodix
