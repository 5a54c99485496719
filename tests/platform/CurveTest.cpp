/*
 * Checks how a curve of keys is sampled, edited and read from JSON. Three parameterized suites
 * each run a table of cases through one test body: sampling with Evaluate, the keys that FromJson
 * yields, and the message it leaves when it refuses. Plain tests cover smoothing, insertion and
 * the round trip through ToJson. Curves are built afresh for each case, so the tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/Curve.h"

namespace fl {
namespace {

using nlohmann::json;

struct EvalCase {
  const char* what;
  Curve curve;
  float t;
  float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EvalCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.what << " at t=" << c.t; }

class CurveEvaluate : public testing::TestWithParam<EvalCase> {};

TEST_P(CurveEvaluate, GivesExpectedValue) {
  const auto& c = GetParam();
  EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.what << " at t=" << c.t;
}

// Peak: (0,0) (1,1) (2,0) with smooth tangents 1, 0, -1.
Curve Peak() { return Curve::FromPoints({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}}); }
// Flat tangents at both ends: an ease in and out from 0 to 1.
Curve Ease() { return Curve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}}); }
// Slope 2 leaving a key over an interval of 2: the tangent is scaled by the interval.
Curve Wide() { return Curve({{0.0f, 0.0f, 0.0f, 2.0f}, {2.0f, 0.0f, 0.0f, 0.0f}}); }

// Expected values follow the cubic Hermite form. Halfway through a segment that is the mean of
// both values plus interval * (out - in) / 8: Peak at 0.5 gives 0.5 + 1 * (1 - 0) / 8 = 0.625,
// Wide at 1 gives 0 + 2 * (2 - 0) / 8 = 0.5. Outside the keys the end value is held whatever the
// tangents, and where two keys share a time the later one wins.
INSTANTIATE_TEST_SUITE_P(
    Table, CurveEvaluate,
    testing::Values(
        EvalCase{"no keys", Curve(), 3.0f, 0.0f}, EvalCase{"constant", Curve::Constant(3.0f), -10.0f, 3.0f},
        EvalCase{"constant", Curve::Constant(3.0f), 10.0f, 3.0f},
        EvalCase{"one key before it", Curve({{2.0f, 5.0f, 1.0f, 1.0f}}), 0.0f, 5.0f},
        EvalCase{"one key after it", Curve({{2.0f, 5.0f, 1.0f, 1.0f}}), 9.0f, 5.0f},
        EvalCase{"linear middle", Curve::Linear(0.0f, 0.0f, 2.0f, 4.0f), 0.5f, 1.0f},
        EvalCase{"linear middle", Curve::Linear(0.0f, 0.0f, 2.0f, 4.0f), 1.5f, 3.0f},
        EvalCase{"linear before", Curve::Linear(0.0f, 0.0f, 2.0f, 4.0f), -1.0f, 0.0f},
        EvalCase{"linear after", Curve::Linear(0.0f, 0.0f, 2.0f, 4.0f), 3.0f, 4.0f},
        EvalCase{"linear given backwards", Curve::Linear(2.0f, 4.0f, 0.0f, 0.0f), 0.5f, 1.0f},
        EvalCase{"peak on first key", Peak(), 0.0f, 0.0f}, EvalCase{"peak on middle key", Peak(), 1.0f, 1.0f},
        EvalCase{"peak on last key", Peak(), 2.0f, 0.0f}, EvalCase{"peak rising", Peak(), 0.5f, 0.625f},
        EvalCase{"peak falling", Peak(), 1.5f, 0.625f}, EvalCase{"peak held after", Peak(), 5.0f, 0.0f},
        EvalCase{"ease middle", Ease(), 0.5f, 0.5f}, EvalCase{"ease quarter", Ease(), 0.25f, 0.15625f},
        EvalCase{"tangent scaled by interval", Wide(), 1.0f, 0.5f},
        EvalCase{"step at equal times", Curve({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 5, 0, 0}, {2, 5, 0, 0}}), 1.0f,
                 5.0f},
        EvalCase{"unsorted keys", Curve({{2.0f, 4.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 2.0f, 2.0f}}), 1.0f, 2.0f}));

// An inner key gets one slope for both sides, taken between its neighbours. Its own value plays no
// part: the middle key has value 3, yet its slope is 1/3.
TEST(Curve, SmoothTangentsUseNeighbours) {
  Curve c = Curve::FromPoints({{0.0f, 0.0f}, {1.0f, 3.0f}, {3.0f, 1.0f}});
  ASSERT_EQ(c.KeyCount(), 3);
  EXPECT_FLOAT_EQ(c.Key(0).outTangent, 3.0f);        // one-sided to the next key
  EXPECT_FLOAT_EQ(c.Key(1).inTangent, 1.0f / 3.0f);  // (1 - 0) / (3 - 0)
  EXPECT_FLOAT_EQ(c.Key(1).outTangent, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(c.Key(2).inTangent, -1.0f);  // one-sided from the previous key
  EXPECT_FLOAT_EQ(c.FirstTime(), 0.0f);
  EXPECT_FLOAT_EQ(c.LastTime(), 3.0f);
}

// The last insertion lands between two keys whose slope to each other is (2 - 0) / (2 - 0) = 1.
// Both must be smoothed again against the new key, giving 5 / 1 = 5 and (2 - 5) / 1 = -3; a stale
// tangent would still read 1.
TEST(Curve, AddKeyInsertsInOrderAndResmoothsNeighbours) {
  Curve c;
  c.AddKey(2.0f, 2.0f);
  c.AddKey(0.0f, 0.0f);
  c.AddKey(1.0f, 5.0f);
  ASSERT_EQ(c.KeyCount(), 3);
  EXPECT_FLOAT_EQ(c.Key(0).time, 0.0f);
  EXPECT_FLOAT_EQ(c.Key(1).time, 1.0f);
  EXPECT_FLOAT_EQ(c.Key(2).time, 2.0f);
  EXPECT_FLOAT_EQ(c.Key(0).outTangent, 5.0f);
  EXPECT_FLOAT_EQ(c.Key(1).inTangent, 1.0f);
  EXPECT_FLOAT_EQ(c.Key(2).inTangent, -3.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 5.0f);
}

TEST(Curve, SmoothTangentsIgnoresIndexOutOfRange) {
  Curve c = Ease();
  c.SmoothTangents(-1);
  c.SmoothTangents(2);
  EXPECT_FLOAT_EQ(c.Key(0).outTangent, 0.0f);
  c.SmoothAllTangents();
  EXPECT_FLOAT_EQ(c.Key(0).outTangent, 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.25f);
}

struct JsonCase {
  const char* what;
  const char* text;
  // Wanted keys in time order, each as time, value, in tangent, out tangent.
  std::vector<Keyframe> keys;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.what; }

class CurveFromJson : public testing::TestWithParam<JsonCase> {};

TEST_P(CurveFromJson, ReadsKeysAndTangents) {
  const auto& c = GetParam();
  std::string error;
  auto curve = Curve::FromJson(json::parse(c.text), &error);
  ASSERT_TRUE(curve) << c.what << ": " << error;
  ASSERT_EQ(curve->KeyCount(), static_cast<int>(c.keys.size())) << c.what;
  for (int i = 0; i < curve->KeyCount(); ++i) {
    const Keyframe& got = curve->Key(i);
    const Keyframe& want = c.keys[static_cast<std::size_t>(i)];
    EXPECT_FLOAT_EQ(got.time, want.time) << c.what << " key " << i;
    EXPECT_FLOAT_EQ(got.value, want.value) << c.what << " key " << i;
    EXPECT_FLOAT_EQ(got.inTangent, want.inTangent) << c.what << " key " << i;
    EXPECT_FLOAT_EQ(got.outTangent, want.outTangent) << c.what << " key " << i;
  }
}

// Tangents given in the text are kept even when they disagree with the slope. Objects decide this
// per side: the first key keeps its out of 0 while its in becomes (2 - 0) / (1 - 0) = 2. Sorting
// comes first because smoothing shuffled points would use the wrong neighbours.
INSTANTIATE_TEST_SUITE_P(
    Forms, CurveFromJson,
    testing::Values(JsonCase{"pairs get smooth tangents",
                             "[[0, 0], [1, 1], [2, 0]]",
                             {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 0, -1, -1}}},
                    JsonCase{"quadruples keep their tangents",
                             "[[0, 0, 7, 8], [1, 1, -2, 3]]",
                             {{0, 0, 7, 8}, {1, 1, -2, 3}}},
                    JsonCase{"objects smooth only what is absent",
                             R"([{"time": 0, "value": 0, "out": 0}, {"time": 1, "value": 2}])",
                             {{0, 0, 2, 0}, {1, 2, 2, 2}}},
                    JsonCase{"keys are sorted before smoothing",
                             "[[2, 0], [0, 0], [1, 1]]",
                             {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 0, -1, -1}}},
                    JsonCase{"empty array", "[]", {}}));

struct BadJsonCase {
  const char* text;
  const char* mentions;
};

void PrintTo(const BadJsonCase& c, std::ostream* os) { *os << c.text; }

class CurveFromBadJson : public testing::TestWithParam<BadJsonCase> {};

TEST_P(CurveFromBadJson, SaysWhatWasExpectedWhere) {
  const auto& c = GetParam();
  std::string error;
  auto curve = Curve::FromJson(json::parse(c.text), &error);
  EXPECT_FALSE(curve) << c.text;
  EXPECT_NE(error.find(c.mentions), std::string::npos) << "error was: " << error;
  EXPECT_NE(error.find("expected"), std::string::npos) << "error was: " << error;
}

// A key in array form has two or four numbers, so one or three are refused, and the index counts
// from 0. The number 1e300 fits a double but lies far beyond the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(Malformed, CurveFromBadJson,
                         testing::Values(BadJsonCase{R"({"time": 0})", "an array of keys"},
                                         BadJsonCase{"3", "found a number"},
                                         BadJsonCase{"[[0, 0], [1]]", "index 1"},
                                         BadJsonCase{"[[0, 0], [1, 2, 3]]", "index 1"},
                                         BadJsonCase{R"([[0, 0], "x"])", "index 1"},
                                         BadJsonCase{R"([[0, 0], [1, 0], [2, "a"]])", "index 2"},
                                         BadJsonCase{R"([{"time": 0}])", "\"value\""},
                                         BadJsonCase{R"([{"time": 0, "value": 1, "in": "steep"}])", "\"in\""},
                                         BadJsonCase{"[[0, 1e300]]", "index 0"}));

// The error pointer is optional: null drops the message, not the failure.
TEST(Curve, MalformedJsonWithoutErrorTextStillFails) {
  EXPECT_FALSE(Curve::FromJson(json::parse("[[0]]"), nullptr));
}

TEST(Curve, JsonRoundTripKeepsEveryKey) {
  // These tangents differ from what smoothing would give, so losing them would show: the first out
  // tangent is -0.25 where the slope is about 3.33.
  Curve original({{0.0f, 1.0f, 0.5f, -0.25f}, {0.3f, 2.0f, 1.0f, 3.0f}, {1.7f, -1.0f, 0.0f, 0.0f}});
  auto back = Curve::FromJson(original.ToJson(), nullptr);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->KeyCount(), original.KeyCount());
  for (int i = 0; i < original.KeyCount(); ++i) {
    EXPECT_EQ(back->Key(i).time, original.Key(i).time);
    EXPECT_EQ(back->Key(i).value, original.Key(i).value);
    EXPECT_EQ(back->Key(i).inTangent, original.Key(i).inTangent);
    EXPECT_EQ(back->Key(i).outTangent, original.Key(i).outTangent);
  }
}

}  // namespace
}  // namespace fl
