/*
 * Checks the random generator's bounds, spread and repeatability. Seed and the draws are static
 * calls on shared state, so tests whose result depends on the draws seed first and do not rely on
 * what ran before them. The range tests run one body over a table of bounds, while the last two
 * compare whole sequences.
 */
#include <gtest/gtest.h>

#include <climits>
#include <glm/geometric.hpp>
#include <set>
#include <vector>

#include "platform/content/Random.h"

namespace fl {
namespace {

struct IntRangeCase {
  int a;
  int b;
};

// GoogleTest finds PrintTo through the parameter's namespace and uses it to show the case. The
// round bracket marks the excluded end.
void PrintTo(const IntRangeCase& c, std::ostream* os) { *os << '[' << c.a << ", " << c.b << ')'; }

class RandomIntRange : public testing::TestWithParam<IntRangeCase> {};

TEST_P(RandomIntRange, StaysInsideAndExcludesTheUpperEnd) {
  const auto [a, b] = GetParam();
  Random::Seed(7);
  for (int i = 0; i < 20000; ++i) {
    int r = Random::Range(a, b);
    ASSERT_GE(r, a);
    ASSERT_LT(r, b);
  }
}

// INT_MIN to INT_MAX is 4294967295 wide, more than an int holds, so a width computed as int would
// overflow.
INSTANTIATE_TEST_SUITE_P(Bounds, RandomIntRange,
                         testing::Values(IntRangeCase{0, 1}, IntRangeCase{3, 7}, IntRangeCase{-5, 5},
                                         IntRangeCase{INT_MIN, INT_MAX}, IntRangeCase{INT_MAX - 2, INT_MAX}));

TEST(Random, IntRangeReachesEveryValueBelowTheEnd) {
  Random::Seed(11);
  std::set<int> seen;
  // With four possible values, 2000 draws make missing one practically impossible.
  for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(3, 7));
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
}

TEST(Random, DegenerateIntRangeGivesTheStart) {
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
}

struct FloatRangeCase {
  float a;
  float b;
};

void PrintTo(const FloatRangeCase& c, std::ostream* os) { *os << '[' << c.a << ", " << c.b << ']'; }

class RandomFloatRange : public testing::TestWithParam<FloatRangeCase> {};

TEST_P(RandomFloatRange, StaysInsideBothEnds) {
  const auto [a, b] = GetParam();
  // One case gives its ends in reverse order, so the bounds are sorted before comparing.
  float lo = std::min(a, b);
  float hi = std::max(a, b);
  Random::Seed(3);
  // Each extreme starts at the opposite end, so the draws have to pull it across.
  float seenLo = hi;
  float seenHi = lo;
  for (int i = 0; i < 20000; ++i) {
    float r = Random::Range(a, b);
    ASSERT_GE(r, lo);
    ASSERT_LE(r, hi);
    seenLo = std::min(seenLo, r);
    seenHi = std::max(seenHi, r);
  }
  // The draws cover the range, not a corner of it.
  EXPECT_LT(seenLo, lo + (hi - lo) * 0.01f + 1e-6f);
  // For 2 to 2 the width is zero, and the 1e-6 is what lets the strict comparison hold.
  EXPECT_GT(seenHi, hi - (hi - lo) * 0.01f - 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RandomFloatRange,
                         testing::Values(FloatRangeCase{0.0f, 1.0f}, FloatRangeCase{-2.5f, 4.0f},
                                         FloatRangeCase{10.0f, -10.0f}, FloatRangeCase{1000.0f, 1000.5f},
                                         FloatRangeCase{2.0f, 2.0f}));

TEST(Random, ValueIsInsideZeroToOne) {
  Random::Seed(5);
  for (int i = 0; i < 20000; ++i) {
    float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(Random, PointsFillTheUnitBall) {
  Random::Seed(9);
  int outerShell = 0;
  bool negative[3] = {false, false, false};
  bool positive[3] = {false, false, false};
  const int n = 5000;
  for (int i = 0; i < n; ++i) {
    glm::vec3 p = Random::InsideUnitSphere();
    ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
    // The expected share is 1 - 0.5^3 = 0.875, or 4375 of 5000 points. Picking the radius evenly
    // would give only about 2500 and fail the 4000 limit.
    if (glm::length(p) > 0.5f) ++outerShell;
    for (int k = 0; k < 3; ++k) {
      negative[k] = negative[k] || p[k] < -0.5f;
      positive[k] = positive[k] || p[k] > 0.5f;
    }
  }
  // Uniform in volume: seven eighths of the points lie outside radius one half.
  EXPECT_GT(outerShell, n * 8 / 10);
  // Both directions of each axis must be reached, which a sphere filled on one side would not do.
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(negative[k]);
    EXPECT_TRUE(positive[k]);
  }
}

// Mixes three kinds of draw, so the comparison also covers how far each one advances the state.
std::vector<float> Draws() {
  std::vector<float> out;
  for (int i = 0; i < 16; ++i) {
    out.push_back(static_cast<float>(Random::Range(0, 1000)));
    out.push_back(Random::Range(-1.0f, 1.0f));
    out.push_back(Random::InsideUnitSphere().x);
  }
  return out;
}

TEST(Random, SameSeedGivesSameSequence) {
  Random::Seed(12345);
  auto first = Draws();
  Random::Seed(12345);
  auto second = Draws();
  // A neighbouring seed must already give a different sequence.
  Random::Seed(12346);
  auto other = Draws();
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

// A seed must mean the same game on every build, so the generator's output is pinned.
TEST(Random, SequenceForASeedIsPinned) {
  // Order matters below: each call advances the state, so an added or moved draw changes the
  // values after it.
  Random::Seed(1);
  EXPECT_EQ(Random::Range(0, 1000000), 822465);
  EXPECT_EQ(Random::Range(0, 1000000), 428519);
  EXPECT_EQ(Random::Range(0, 1000000), 890590);
  EXPECT_EQ(Random::Range(0, 1000000), 780235);
  EXPECT_FLOAT_EQ(Random::Value(), 0.44426468f);
}

}  // namespace
}  // namespace fl
