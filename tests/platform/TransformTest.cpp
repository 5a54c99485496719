#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Rotation.h"

using namespace fl;

namespace {

void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectSameRotation(Quat a, Quat b) { EXPECT_LT(AngleBetween(a, b), 0.01f); }

class TransformTest : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  Engine engine{backend};
  Transform& Make(const char* name, Transform* parent = nullptr) {
    return engine.CurrentScene().CreateObject(name, parent).GetTransform();
  }
};

// Placing and turning at once is the same as turning, then placing, down to the last bit,
// and what hangs below follows.
TEST_F(TransformTest, PositionAndRotationAtOnceEqualRotationThenPosition) {
  Transform& root = Make("root");
  root.SetLocalPosition({1, -2, 3});
  root.SetLocalEulerAngles({10, 70, -20});
  root.SetLocalScale({2, 0.5f, 1.5f});
  Transform& a = Make("a", &root);
  Transform& b = Make("b", &root);
  Transform& below = Make("below", &a);
  below.SetLocalPosition({0, 1, 0});
  Transform& free = Make("free");
  Transform& freeTwin = Make("freeTwin");
  const Vec3 p{4, 5, -6};
  const Quat q = QuatFromEuler(30, -40, 15);
  for (int round = 0; round < 2; ++round) {
    a.SetPositionAndRotation(p, q);
    b.SetRotation(q);
    b.SetPosition(p);
    EXPECT_EQ(a.LocalPosition(), b.LocalPosition());
    EXPECT_EQ(a.LocalRotation(), b.LocalRotation());
    free.SetPositionAndRotation(p, q);
    freeTwin.SetRotation(q);
    freeTwin.SetPosition(p);
    EXPECT_EQ(free.LocalPosition(), freeTwin.LocalPosition());
    EXPECT_EQ(free.LocalRotation(), freeTwin.LocalRotation());
    ExpectVec(a.Position(), p);
    ExpectVec(Vec3(a.PrecisePosition()), p);
    ExpectVec(Vec3(free.PrecisePosition()), p);
    ExpectSameRotation(a.Rotation(), q);
    ExpectVec(below.Position(), a.TransformPoint({0, 1, 0}));
    root.SetLocalEulerAngles({-5, 120, 30});  // the second round under a parent that moved
  }
}

TEST_F(TransformTest, WorldAndLocalRoundTripUnderRotatedScaledParent) {
  Transform& p = Make("p");
  p.SetLocalPosition({1, 2, 3});
  p.SetLocalEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 2, 2});
  Transform& c = Make("c", &p);
  c.SetLocalPosition({0, 0, 1});
  // Parent yaw 90 turns +z into +x; scale 2 doubles the distance.
  ExpectVec(c.Position(), {3, 2, 3});
  ExpectVec(c.Forward(), {1, 0, 0});
  c.SetPosition({1, 2, 7});
  ExpectVec(c.LocalPosition(), {-2, 0, 0});
  ExpectVec(p.InverseTransformPoint(p.TransformPoint({0.3f, -1, 5})), {0.3f, -1, 5});
  const Quat want = QuatFromEuler(10, 20, 30);
  c.SetRotation(want);
  ExpectSameRotation(c.Rotation(), want);
}

TEST_F(TransformTest, ReparentKeepsWorldOrLocal) {
  Transform& p = Make("p");
  p.SetPosition({5, 0, 0});
  p.SetEulerAngles({0, 180, 0});
  Transform& a = Make("a");
  a.SetPosition({1, 1, 1});
  ASSERT_TRUE(a.SetParent(&p, true));
  ExpectVec(a.Position(), {1, 1, 1});
  ExpectVec(a.LocalPosition(), {4, 1, -1});
  Transform& b = Make("b");
  b.SetPosition({1, 1, 1});
  b.SetParent(&p, false);
  ExpectVec(b.LocalPosition(), {1, 1, 1});
  ExpectVec(b.Position(), {4, 1, -1});
  EXPECT_FALSE(p.SetParent(&a)) << "a cycle is refused";
  EXPECT_EQ(p.ChildCount(), 2);
  EXPECT_EQ(a.SiblingIndex(), 0);
  a.SetAsLastSibling();
  EXPECT_EQ(a.SiblingIndex(), 1);
}

TEST_F(TransformTest, EulerAnglesApplyRollThenPitchThenYaw) {
  struct Case {
    Vec3 euler;
    Vec3 forward, up;
  };
  const Case cases[] = {
      {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},   {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // pitch down
      {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},                                        // roll left
      {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}},                                       // pitch, then yaw
      {{0, 90, 90}, {1, 0, 0}, {-0, 0, 0}},  // roll then yaw: up = yaw(-x)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    const Quat q = QuatFromEuler(c.euler);
    ExpectVec(q * kForward, c.forward);
    if (glm::length(c.up) > 0) ExpectVec(q * kUp, c.up);
    ExpectSameRotation(QuatFromEuler(EulerFromQuat(q)), q);
  }
  const Vec3 e = EulerFromQuat(QuatFromEuler(-30, 200, 45));
  EXPECT_NEAR(e.x, 330, 1e-3);
  EXPECT_NEAR(e.y, 200, 1e-3);
  EXPECT_NEAR(e.z, 45, 1e-3);
}

TEST_F(TransformTest, LookRotation) {
  ExpectVec(LookRotation({1, 0, 0}) * kForward, {1, 0, 0});
  ExpectVec(LookRotation({1, 0, 0}) * kUp, {0, 1, 0});
  const Quat down = LookRotation({0, -1, 0}, kUp);  // parallel to the hint
  ExpectVec(down * kForward, {0, -1, 0});
  const Quat tilted = LookRotation({0, 0, 1}, glm::normalize(Vec3(1, 1, 0)));
  ExpectVec(tilted * kUp, glm::normalize(Vec3(1, 1, 0)));
  ExpectSameRotation(LookRotation({0, 0, 0}), Quat(1, 0, 0, 0));
  Transform& t = Make("t");
  t.SetPosition({0, 5, 0});
  t.LookAt({0, 5, 10});
  ExpectVec(t.Forward(), {0, 0, 1});
}

TEST_F(TransformTest, InterpolationIsNormalisedAndShortest) {
  const Quat a = QuatFromEuler(0, 10, 0);
  const Quat b = -QuatFromEuler(0, 50, 0);  // the same rotation on the other hemisphere
  for (Quat m : {Nlerp(a, b, 0.5f), Slerp(a, b, 0.5f)}) {
    EXPECT_NEAR(glm::length(m), 1.0f, 1e-5);
    ExpectSameRotation(m, QuatFromEuler(0, 30, 0));
  }
  ExpectSameRotation(Nlerp(a, b, 2.0f), b);
}

}  // namespace

// Far from the world's zero the double placement keeps what a float cannot: small steps add
// up, a precise place survives a parent above it, and the float accessors round from it.
TEST_F(TransformTest, PrecisePlacementIsExactFarOutUnderATurnedScaledParent) {
  constexpr double kFar = 6.0e7 + 6.0;  // about saved level 1,000,000; a float holds multiples of 4
  Transform& root = Make("root");
  Transform& p = Make("p", &root);
  p.SetLocalPrecisePosition({0.25, 0.0, kFar});
  p.SetLocalEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 2, 2});
  EXPECT_EQ(p.LocalPrecisePosition(), glm::dvec3(0.25, 0.0, kFar));
  EXPECT_EQ(p.LocalPosition(), Vec3(glm::dvec3(0.25, 0.0, kFar)));
  EXPECT_EQ(p.PrecisePosition(), glm::dvec3(0.25, 0.0, kFar));

  Transform& c = Make("c", &p);
  const glm::dvec3 goal(1.0, 2.0, kFar - 1.05);
  c.SetPrecisePosition(goal);
  EXPECT_LT(glm::length(c.PrecisePosition() - goal), 1e-9);
  // Under the parent's yaw and scale (a float rotation): -1.05 along world z is +0.525 along
  // local x.
  EXPECT_NEAR(c.LocalPrecisePosition().x, 0.525, 1e-6);
  EXPECT_NEAR(c.LocalPrecisePosition().y, 1.0, 1e-6);
  EXPECT_NEAR(c.LocalPrecisePosition().z, 0.375, 1e-6);

  // A run of 60 steps of 1.75 cm arrives 1.05 m on; a float there would not move at all.
  Transform& runner = Make("runner");
  runner.SetPrecisePositionAndRotation({0.0, 0.0, kFar}, QuatFromEuler(0, 180, 0));
  for (int i = 0; i < 60; ++i) runner.Translate({0.0f, 0.0f, 0.0175f});
  EXPECT_NEAR(runner.PrecisePosition().z - kFar, 1.05, 1e-6);
  ExpectSameRotation(runner.Rotation(), QuatFromEuler(0, 180, 0));

  // Re-parenting with the world kept keeps the precise place, not the float one.
  c.SetParent(&runner, true);
  EXPECT_LT(glm::length(c.PrecisePosition() - goal), 1e-6);
  c.SetParent(nullptr, true);
  EXPECT_LT(glm::length(c.PrecisePosition() - goal), 1e-6);
  EXPECT_EQ(c.LocalPosition(), Vec3(c.LocalPrecisePosition()));

  // A float setter sets the double to the same value: near zero the two paths agree.
  c.SetLocalPosition({1.5f, 2.25f, -3.0f});
  EXPECT_EQ(c.LocalPrecisePosition(), glm::dvec3(1.5, 2.25, -3.0));
  EXPECT_EQ(c.PrecisePosition(), glm::dvec3(1.5, 2.25, -3.0));
}
