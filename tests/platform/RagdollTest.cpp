/*
 * Checks that a ragdoll's muscle bodies take on the pose of an animated skeleton. The fixture
 * drives a headless engine in steps of 1/60 s: MakeCharacter builds a skeleton with the Swing clip
 * on its Animator, CreateMusclesFor pairs bodies with its bones, and Run advances the frames. Gap
 * then reduces the whole character to its worst position and rotation error. The last test swaps
 * in a counting solver to see when resets and steps are issued.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Rotation.h"

using namespace fl;

namespace {

// A clip that swings the right arm and head all the time, so every frame has a new pose.
std::shared_ptr<AnimationClip> Swing() {
  // The first and last keys of each track are equal, so a repeat of the clip joins without a jump.
  auto clip = std::make_shared<AnimationClip>("swing", 1.0f, true);
  clip->SetRotationKeys(HumanBone::RightUpperArm,
                        {{0.0f, {0, 0, 0}}, {0.5f, {-120, 0, 30}}, {1.0f, {0, 0, 0}}});
  clip->SetRotationKeys(HumanBone::Head, {{0.0f, {0, -40, 0}}, {0.5f, {0, 40, 0}}, {1.0f, {0, -40, 0}}});
  // Moving the hips changes bone positions as well as rotations, which gives the distance checks
  // something to measure.
  clip->SetHipsOffsetKeys({{0.0f, {0, 0, 0}}, {0.5f, {0, -0.3f, 0.2f}}, {1.0f, {0, 0, 0}}});
  return clip;
}

// How far apart two rotations are: 0 when equal (finer than an angle read back through acos).
float Apart(Quat a, Quat b) { return 1.0f - std::abs(glm::dot(glm::normalize(a), glm::normalize(b))); }

// Counts the solver calls it gets, placing nothing.
class CountingSolver : public RagdollSolver {
 public:
  void Reset(RagdollCharacter&) override { ++resets; }
  void Step(RagdollCharacter&, float dt) override {
    ++steps;
    lastDelta = dt;
  }
  int resets = 0;
  int steps = 0;
  float lastDelta = 0.0f;
};

class RagdollTest : public ::testing::Test {
 protected:
  Skeleton& MakeCharacter(const char* name, Vec3 at) {
    SceneObject& o = engine.CurrentScene().CreateObject(name);
    o.GetTransform().SetPosition(at);
    Skeleton& s = o.AddComponent<Skeleton>();
    s.Build();
    o.AddComponent<Animator>().AddState({"Swing", Swing()});
    return s;
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame();
  }
  // The largest distance and rotation difference between any muscle's body and its target.
  static void Gap(const RagdollCharacter& r, float& distance, float& angle) {
    // Starting from zero means a ragdoll without muscles reports a perfect match, so a test
    // relying on Gap has to know that muscles exist.
    distance = angle = 0.0f;
    for (const auto& m : r.Muscles()) {
      distance = std::max(distance, glm::length(m.body->Position() - m.target->Position()));
      // Apart uses the absolute dot product because q and -q are the same rotation: 1 - |-1| = 0.
      angle = std::max(angle, Apart(m.body->Rotation(), m.target->Rotation()));
    }
  }
  // The engine is built on the backend, so the backend must be declared first: members are
  // constructed in this order and destroyed in reverse.
  HeadlessBackend backend{1.0 / 60};
  Engine engine{backend};
};

TEST_F(RagdollTest, BodiesFollowTheirTargetsEveryFrameAfterTheAnimators) {
  Skeleton& animated = MakeCharacter("fighter", {1, 0, 2});
  SceneObject& rig = engine.CurrentScene().CreateObject("ragdoll");
  auto& ragdoll = rig.AddComponent<RagdollCharacter>();
  ragdoll.CreateMusclesFor(animated);
  // Stops here on a wrong count, since Gap over an empty list would pass the loop below.
  ASSERT_EQ(ragdoll.Muscles().size(), static_cast<size_t>(kHumanBoneCount));
  EXPECT_EQ(ragdoll.TargetRoot(), &animated.GetTransform());
  // Checked after each frame, because a ragdoll updated before the animators would trail by one
  // pose. The head turns 80 degrees in half a second, roughly 2.7 degrees a frame.
  for (int i = 0; i < 20; ++i) {
    engine.RunFrame();
    float distance, angle;
    Gap(ragdoll, distance, angle);
    EXPECT_LT(distance, 1e-5f) << "frame " << i;
    // Apart is 1 - cos(angle / 2), so this bound allows about 0.16 degrees.
    EXPECT_LT(angle, 1e-6f) << "frame " << i;
  }
  // The pose did change, so following was not trivial.
  EXPECT_GT(AngleBetween(animated.Bone(HumanBone::Head)->LocalRotation(), Quat(1, 0, 0, 0)), 5.0f);
}

TEST_F(RagdollTest, SwitchedOffItStopsFollowingAndSwitchedOnItCatchesUpAtOnce) {
  Skeleton& animated = MakeCharacter("fighter", {0, 0, 0});
  SceneObject& rig = engine.CurrentScene().CreateObject("ragdoll");
  auto& ragdoll = rig.AddComponent<RagdollCharacter>();
  ragdoll.CreateMusclesFor(animated);
  Run(5);
  // Only the rig is switched off. The fighter is a separate object and goes on animating.
  rig.SetActive(false);
  EXPECT_EQ(AnimationSystem::RagdollCount(engine), 0);
  Transform& head = *ragdoll.FindMuscle("Head")->body;
  const Quat held = head.Rotation();
  const Vec3 heldHips = ragdoll.FindMuscle("Hips")->body->Position();
  // Between frames 5 and 25 the head swings from roughly -27 to 27 degrees, so a body that holds
  // still ends far from its target.
  Run(20);
  EXPECT_LT(Apart(head.Rotation(), held), 1e-6f);
  EXPECT_LT(glm::length(ragdoll.FindMuscle("Hips")->body->Position() - heldHips), 1e-6f);
  EXPECT_GT(AngleBetween(head.Rotation(), animated.Bone(HumanBone::Head)->Rotation()), 5.0f);

  rig.SetActive(true);
  float distance, angle;
  // No frame runs after SetActive, so the catching up has to happen inside that call.
  Gap(ragdoll, distance, angle);
  EXPECT_LT(distance, 1e-5f);
  EXPECT_LT(angle, 1e-6f);
}

TEST_F(RagdollTest, ReinitializeRebindsMusclesByNameToTheNewTargetRoot) {
  // The two characters stand almost 8 units apart, so a body left at the wrong one fails the
  // distance checks.
  Skeleton& first = MakeCharacter("first", {-3, 0, 0});
  Skeleton& second = MakeCharacter("second", {3, 0, 5});
  SceneObject& rig = engine.CurrentScene().CreateObject("ragdoll");
  auto& ragdoll = rig.AddComponent<RagdollCharacter>();
  ragdoll.CreateMusclesFor(first);
  Transform& spare = engine.CurrentScene().CreateObject("spare target").GetTransform();
  Transform& tailBody = engine.CurrentScene().CreateObject("tail", &rig.GetTransform()).GetTransform();
  // "Tail" matches no bone name, which makes it the muscle that rebinding must leave alone.
  ragdoll.AddMuscle("Tail", &tailBody, &spare);
  Run(3);

  ragdoll.SetTargetRoot(&second.GetTransform());
  EXPECT_EQ(ragdoll.FindMuscle("Head")->target, first.Bone(HumanBone::Head))
      << "targets change only on Reinitialize";
  // The result counts muscles that end up with a target: one for each bone, plus Tail with its
  // spare.
  EXPECT_EQ(ragdoll.Reinitialize(), kHumanBoneCount + 1);
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBone bone = HumanBoneAt(i);
    EXPECT_EQ(ragdoll.FindMuscle(HumanBoneName(bone))->target, second.Bone(bone)) << HumanBoneName(bone);
  }
  EXPECT_EQ(ragdoll.FindMuscle("Tail")->target, &spare)
      << "a muscle without a matching bone keeps its target";
  EXPECT_LT(
      glm::length(ragdoll.FindMuscle("Hips")->body->Position() - second.Bone(HumanBone::Hips)->Position()),
      1e-5f)
      << "re-initialising starts the bodies from the new targets";
  Run(5);
  float distance, angle;
  // This also covers Tail, whose body has to match the spare target.
  Gap(ragdoll, distance, angle);
  EXPECT_LT(distance, 1e-5f);
  EXPECT_LT(angle, 1e-6f);
}

TEST_F(RagdollTest, MusclesWithoutATargetAreReportedAndSkipped) {
  SceneObject& rig = engine.CurrentScene().CreateObject("ragdoll");
  auto& ragdoll = rig.AddComponent<RagdollCharacter>();
  Transform& body = engine.CurrentScene().CreateObject("LeftHand", &rig.GetTransform()).GetTransform();
  body.SetPosition({1, 2, 3});
  // With neither a target nor a target root, there is nothing to bind this muscle to by name.
  ragdoll.AddMuscle("LeftHand", &body);
  LogCapture capture;
  EXPECT_EQ(ragdoll.Reinitialize(), 0);
  EXPECT_TRUE(capture.Contains("LeftHand"));
  Run(2);
  // Exact comparison is right here, as a skipped body is not written to at all.
  EXPECT_EQ(body.Position(), Vec3(1, 2, 3));
}

TEST_F(RagdollTest, SolverSeamGetsResetsAndOneStepPerActiveFrame) {
  SceneObject& rig = engine.CurrentScene().CreateObject("ragdoll");
  auto& ragdoll = rig.AddComponent<RagdollCharacter>();
  auto solver = std::make_unique<CountingSolver>();
  // The raw pointer is taken before the move. The ragdoll owns the solver from then on, so the
  // counts are readable only while it keeps that solver.
  CountingSolver* counts = solver.get();
  ragdoll.SetSolver(std::move(solver));
  // Installing a solver resets it at once, before any frame. The ragdoll has no muscles here, so
  // these calls do not depend on having some.
  EXPECT_EQ(counts->resets, 1);
  Run(4);
  EXPECT_EQ(counts->steps, 4);
  EXPECT_FLOAT_EQ(counts->lastDelta, 1.0f / 60);
  rig.SetActive(false);
  Run(3);
  EXPECT_EQ(counts->steps, 4);
  rig.SetActive(true);
  EXPECT_EQ(counts->resets, 2);
  ragdoll.Reinitialize();
  EXPECT_EQ(counts->resets, 3);
  Run(1);
  // Four steps before the pause plus this one: neither switching on nor Reinitialize steps the
  // solver by itself.
  EXPECT_EQ(counts->steps, 5);
}

}  // namespace
