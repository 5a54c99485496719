/*
 * Runs animated fighters from content with a physical ragdoll in a headless engine, and measures
 * how far the simulated bodies stray from the animated bones. An animator poses the skeleton, the
 * ragdoll's muscles take their targets from its bones, and the solver drives one body per bone in
 * a physics world that belongs to the engine. Most checks come down to the gap between the two
 * positions of a muscle, after settling, after a strike, while walking, or next to a second
 * fighter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicalRagdollSolver.h"
#include "platform/physics/PhysicsWorld.h"

using namespace fl;

namespace {

// Swings the right arm and turns the head all the time.
std::shared_ptr<AnimationClip> Swing() {
  // The first and last keys of each bone agree, so the pose does not jump when the one-second clip
  // starts over.
  auto clip = std::make_shared<AnimationClip>("swing", 1.0f, true);
  clip->SetRotationKeys(HumanBone::RightUpperArm,
                        {{0.0f, {0, 0, 0}}, {0.5f, {-100, 0, 30}}, {1.0f, {0, 0, 0}}});
  clip->SetRotationKeys(HumanBone::Head, {{0.0f, {0, -40, 0}}, {0.5f, {0, 40, 0}}, {1.0f, {0, -40, 0}}});
  return clip;
}

// A still guard: the arms up in front of the chest.
std::shared_ptr<AnimationClip> Guard() {
  // Both keys of a bone hold the same angles, so any movement seen with this clip comes from the
  // physics.
  auto clip = std::make_shared<AnimationClip>("guard", 1.0f, true);
  for (HumanBone b : {HumanBone::LeftUpperArm, HumanBone::RightUpperArm})
    clip->SetRotationKeys(b, {{0.0f, {-70, 0, 0}}, {1.0f, {-70, 0, 0}}});
  for (HumanBone b : {HumanBone::LeftLowerArm, HumanBone::RightLowerArm})
    clip->SetRotationKeys(b, {{0.0f, {-80, 0, 0}}, {1.0f, {-80, 0, 0}}});
  return clip;
}

// Both positions are relative to the solver's origin rather than the world's, so the difference
// keeps its precision far out.
float Gap(const RagdollCharacter::Muscle& m) { return glm::length(m.simulatedPosition - m.animatedPosition); }

// A content fighter in `engine` that plays a clip and carries a physical ragdoll.
struct Fighter {
  // None of these is owned here: the scene's objects hold the skeleton and the ragdoll, and the
  // ragdoll holds the solver. They stay null when the content does not load.
  Skeleton* skeleton = nullptr;
  RagdollCharacter* ragdoll = nullptr;
  PhysicalRagdollSolver* solver = nullptr;
};

Fighter AddFighter(Engine& engine, Vec3 at, std::shared_ptr<AnimationClip> clip, const std::string& body,
                   Quat turn = Quat(1.0f, 0.0f, 0.0f, 0.0f)) {
  std::string error;
  const auto json = Resources::LoadJson(body, &error);
  const auto content = json ? CharacterBody::FromJson(*json, body, &error) : std::nullopt;
  // ASSERT needs a function returning void, so a failure is recorded here and the empty fighter is
  // returned below.
  EXPECT_TRUE(content) << error;
  Fighter f;
  if (!content) return f;
  Skeleton& skeleton = BuildCharacter(engine.CurrentScene(), nullptr, *content);
  skeleton.GetTransform().SetPosition(at);
  skeleton.GetTransform().SetRotation(turn);
  skeleton.Owner().AddComponent<Animator>().AddState({"Clip", clip});
  SceneObject& o = engine.CurrentScene().CreateObject("Ragdoll");
  f.ragdoll = &o.AddComponent<RagdollCharacter>();
  auto s = std::make_unique<PhysicalRagdollSolver>();
  // Taken before the unique_ptr is moved into the ragdoll, after which it is null.
  f.solver = s.get();
  f.ragdoll->SetSolver(std::move(s));
  f.ragdoll->CreateMusclesFor(skeleton);
  f.skeleton = &skeleton;
  return f;
}

// One engine with a content fighter that plays a clip and carries a physical ragdoll.
struct Rig {
  explicit Rig(Vec3 at, std::shared_ptr<AnimationClip> clip = Guard(), std::string body = "Bodies/Fighter") {
    const Fighter f = AddFighter(engine, at, std::move(clip), body);
    skeleton = f.skeleton;
    ragdoll = f.ragdoll;
    solver = f.solver;
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame();
  }
  // Only for bones that have a muscle: the result of the search is dereferenced unchecked.
  RagdollCharacter::Muscle& Muscle(HumanBone b) { return *ragdoll->FindMuscle(HumanBoneName(b)); }

  // The backend comes before the engine that is built on it, and both exist before the
  // constructor's body adds the fighter.
  HeadlessBackend backend{1.0 / 60};
  Engine engine{backend};
  Skeleton* skeleton = nullptr;
  RagdollCharacter* ragdoll = nullptr;
  PhysicalRagdollSolver* solver = nullptr;
};

// The head's distance from its animated place, frame by frame, after a strike at the chest.
std::vector<float> HeadAfterStrike(Rig& rig, int frames) {
  const Vec3 chest = rig.skeleton->Bone(HumanBone::Chest)->Position();
  // The strike lands in world space a little above and in front of the chest bone and pushes along
  // +z.
  rig.ragdoll->Strike(glm::dvec3(chest + Vec3(0.0f, 0.1f, 0.2f)), Vec3(0.0f, 0.0f, 180.0f));
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) {
    rig.Run(1);
    // Measured after the frame has run, so entry i belongs to i + 1 frames after the strike.
    out.push_back(Gap(rig.Muscle(HumanBone::Head)));
  }
  return out;
}

}  // namespace

TEST(PhysicsTest, BodiesFollowTheAnimationAndThePinnedHipsMatchIt) {
  Rig rig(Vec3(0.0f), Swing());
  // Half a second to settle, left out of the worst gap.
  rig.Run(30);
  float worst = 0.0f;
  for (int i = 0; i < 120; ++i) {
    rig.Run(1);
    // The hips are held to a tenth of a millimetre, far tighter than the 5 cm allowed to the
    // muscles in general.
    EXPECT_LT(Gap(rig.Muscle(HumanBone::Hips)), 1e-4f);
    for (const auto& m : rig.ragdoll->Muscles()) worst = std::max(worst, Gap(m));
  }
  EXPECT_LT(worst, 0.05f) << "a muscle lags its animated bone by more than 5 cm";
  ASSERT_NE(PhysicsWorld::Find(rig.engine), nullptr);
  EXPECT_EQ(PhysicsWorld::Find(rig.engine)->BodyCount(), kHumanBoneCount);
  // 30 + 120 frames are 2.5 s, and the world must have made at least its step rate times that many
  // substeps.
  EXPECT_GE(PhysicsWorld::Find(rig.engine)->Substeps(),
            static_cast<long long>(150 * PhysicsWorld::kStepRate / 60.0));
}

TEST(PhysicsTest, AStrikeMovesTheHeadAwayAndTheMusclesBringItBack) {
  Rig rig(Vec3(0.0f));
  rig.Run(30);
  const std::vector<float> head = HeadAfterStrike(rig, 40);
  float peak = 0.0f;
  // The first six entries cover 6/60 s, the 100 ms in which the flinch has to show.
  for (int i = 0; i < 6; ++i) peak = std::max(peak, head[static_cast<size_t>(i)]);
  EXPECT_GE(peak, 0.06f) << "the head does not flinch 6 cm within 100 ms";
  // Entry 35 is the 36th frame after the strike, and 36/60 s is 600 ms.
  EXPECT_LE(head[35], 0.03f) << "the head is not back within 3 cm after 600 ms";
}

TEST(PhysicsTest, TheSameInputsSimulateTheSameBodiesBitForBit) {
  // Each rig has its own engine and so its own world; the two share no simulation state that could
  // make them agree.
  Rig a(Vec3(0.0f), Swing()), b(Vec3(0.0f), Swing());
  for (int frame = 0; frame < 90; ++frame) {
    // Both strikes reach the two rigs before the same frame, the second while the first is only
    // half a second old.
    if (frame == 20 || frame == 50) {
      a.ragdoll->Strike(glm::dvec3(0.0, 1.3, 0.3), Vec3(10.0f, 0.0f, 60.0f));
      b.ragdoll->Strike(glm::dvec3(0.0, 1.3, 0.3), Vec3(10.0f, 0.0f, 60.0f));
    }
    a.Run(1);
    b.Run(1);
    for (size_t m = 0; m < a.ragdoll->Muscles().size(); ++m) {
      const Vec3 pa = a.ragdoll->Muscles()[m].simulatedPosition,
                 pb = b.ragdoll->Muscles()[m].simulatedPosition;
      // Exact comparison on purpose: a tolerance would hide a small divergence that grows with
      // later frames.
      ASSERT_EQ(pa.x, pb.x);
      ASSERT_EQ(pa.y, pb.y);
      ASSERT_EQ(pa.z, pb.z);
    }
  }
}

// A fight a million units out flinches like one at the origin: the world simulates around an
// origin that follows it.
TEST(PhysicsTest, FarFromTheOriginTheBodiesMoveAsNearIt) {
  // Near one million, neighbouring floats are 0.0625 apart, so bodies simulated in world
  // coordinates there would move in steps of about 6 cm.
  Rig near(Vec3(0.0f)), far(Vec3(0.25f, 0.0f, 1.0e6f));
  near.Run(30);
  far.Run(30);
  // The origin has to be close to the fighter before the strike, or the comparison below would not
  // test the shifted simulation.
  EXPECT_LT(glm::length(far.solver->Origin() - Vec3(0.25f, 0.0f, 1.0e6f)), 1.0f);
  const std::vector<float> a = HeadAfterStrike(near, 40), b = HeadAfterStrike(far, 40);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 0.002f) << "frame " << i;
  // The body stays on its animated place there too, to the millimetre.
  EXPECT_LT(Gap(far.Muscle(HumanBone::Chest)), 0.001f);
}

TEST(PhysicsTest, TheOriginMovesWithTheCharacterAndKeepsTheBodiesInPlace) {
  Rig rig(Vec3(0.0f));
  rig.Run(10);
  const Vec3 before = rig.solver->Origin();
  Transform& root = rig.skeleton->GetTransform();
  // 120 steps of half a unit at 60 frames a second make a speed of 30 units a second.
  for (int i = 0; i < 120; ++i) {
    root.SetPosition(root.Position() + Vec3(0.0f, 0.0f, 0.5f));  // walks 60 units
    rig.Run(1);
    // The origin may trail behind by its range; the extra unit leaves room for two of these steps.
    ASSERT_LT(glm::length(root.Position() - rig.solver->Origin()), PhysicsWorld::kOriginRange + 1.0f);
  }
  // Shows that the origin really moved along, so the small gaps below were kept across its shifts.
  EXPECT_GT(glm::length(rig.solver->Origin() - before), 30.0f);
  // Half a second at rest lets the muscles catch up after the walk.
  rig.Run(30);
  for (const auto& m : rig.ragdoll->Muscles()) EXPECT_LT(Gap(m), 0.02f) << m.name;
}

TEST(PhysicsTest, SwitchedOffTheBodyShowsTheAnimationAloneAndLeavesTheWorld) {
  Rig rig(Vec3(0.0f));
  Rig still(Vec3(0.0f));
  // The reference: the same fighter and clip with its ragdoll off, so its bones show the pure
  // animation.
  still.ragdoll->Owner().SetActive(false);
  rig.Run(20);
  still.Run(20);
  rig.ragdoll->Strike(glm::dvec3(0.0, 1.3, 0.3), Vec3(0.0f, 0.0f, 80.0f));
  rig.Run(3);
  // Both rigs must run the same number of frames, or their clips would stand at different times
  // and the exact comparison below would fail.
  still.Run(3);
  const Vec3 head = rig.skeleton->Bone(HumanBone::Head)->Position();
  EXPECT_GT(glm::length(head - still.skeleton->Bone(HumanBone::Head)->Position()), 0.01f)
      << "while on, the drawn head shows the flinch";
  rig.ragdoll->Owner().SetActive(false);
  EXPECT_EQ(PhysicsWorld::Find(rig.engine), nullptr) << "the last ragdoll off takes the world with it";
  rig.Run(1);
  still.Run(1);
  // Equality without a tolerance: nothing of the flinch may be left in the drawn pose one frame
  // after switching off.
  for (int b = 0; b < kHumanBoneCount; ++b)
    EXPECT_EQ(rig.skeleton->Bone(HumanBoneAt(b))->Position(),
              still.skeleton->Bone(HumanBoneAt(b))->Position())
        << HumanBoneName(HumanBoneAt(b));
  // On again, it starts from the animated pose at once.
  rig.ragdoll->Owner().SetActive(true);
  // One frame is enough, since the bodies are placed on the pose and do not have to travel back
  // from where the strike left them.
  rig.Run(1);
  for (const auto& m : rig.ragdoll->Muscles()) EXPECT_LT(Gap(m), 0.005f) << m.name;
}

// Re-hooked to another body, the ragdoll rebuilds its segments from that body's bones and
// parts, takes its muscle strengths and stays on it.
TEST(PhysicsTest, ReinitialisingOnAnotherBodyRebuildsTheSegmentsFromIt) {
  Rig rig(Vec3(0.0f));
  rig.Run(5);
  // Kept as a number because the same solver is rebuilt below and then reports the new body's
  // mass.
  const float fighterMass = rig.solver->TotalMass();
  EXPECT_FLOAT_EQ(rig.Muscle(HumanBone::Chest).strength, 1.2f) << "the fighter's chest strength from content";
  std::string error;
  const auto json = Resources::LoadJson("Enemies/Warlord", &error);
  ASSERT_TRUE(json) << error;
  const auto boss = CharacterBody::FromJson(*json, "Warlord", &error);
  ASSERT_TRUE(boss) << error;
  Skeleton& other = BuildCharacter(rig.engine.CurrentScene(), nullptr, *boss);
  other.GetTransform().SetPosition(Vec3(3.0f, 0.0f, 0.0f));
  other.Owner().AddComponent<Animator>().AddState({"Clip", Guard()});
  // The new root has to be set first; Reinitialize then builds the muscles from it and returns how
  // many there are.
  rig.ragdoll->SetTargetRoot(&other.GetTransform());
  EXPECT_EQ(rig.ragdoll->Reinitialize(), kHumanBoneCount);
  EXPECT_EQ(rig.Muscle(HumanBone::Head).target, other.Bone(HumanBone::Head));
  EXPECT_FLOAT_EQ(rig.Muscle(HumanBone::Chest).strength, 1.1f) << "the boss's muscles are stiffer";
  EXPECT_EQ(rig.solver->SegmentCount(), kHumanBoneCount);
  EXPECT_GT(rig.solver->TotalMass(), fighterMass) << "the boss is heavier";
  rig.Run(10);
  // The simulated position is relative to the solver's origin, so the origin is taken off the
  // bone's world position before the two are compared.
  EXPECT_LT(glm::length(rig.Muscle(HumanBone::Head).simulatedPosition -
                        (other.Bone(HumanBone::Head)->Position() - rig.solver->Origin())),
            0.02f);
}

// Two fighters standing in each other: only a fist or a foot meets the other body; the rest of
// the two bodies passes through, and the body a fist is held in gives way.
TEST(PhysicsTest, OnlyFistsAndFeetMeetTheOtherFighter) {
  Rig rig(Vec3(0.0f));
  // Added to the same engine, so both ragdolls share one world. The half turn about y makes the
  // two face each other, 0.35 units apart.
  const Fighter other = AddFighter(rig.engine, Vec3(0.0f, 0.0f, 0.35f), Guard(), "Bodies/Fighter",
                                   glm::angleAxis(3.14159265f, Vec3(0.0f, 1.0f, 0.0f)));
  ASSERT_NE(other.ragdoll, nullptr);
  int touching = 0;
  for (int i = 0; i < 30; ++i) {
    rig.Run(1);
    const PhysicsWorld::Touching t = PhysicsWorld::Find(rig.engine)->Contacts();
    // Checked in each frame, because a single touching pair without a fist or foot in it breaks
    // the rule.
    EXPECT_EQ(t.withoutStriker, 0) << "frame " << i;
    // The largest count over the run is kept, as a contact may come and go between frames.
    touching = std::max(touching, t.pairs);
  }
  // Without this the test would also pass if the two bodies ignored each other completely.
  EXPECT_GT(touching, 0) << "the guards in the other's chest never touched it";
  // Read after the last frame, while the fists still press: the other body's own animation is
  // still, so a gap above 5 mm is the push.
  float pushed = 0.0f;
  for (const auto& m : other.ragdoll->Muscles()) pushed = std::max(pushed, Gap(m));
  EXPECT_GT(pushed, 0.005f) << "nothing of the other body gave way to the fists";
}
