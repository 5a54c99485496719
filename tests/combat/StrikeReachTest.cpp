#include <gtest/gtest.h>

#include <string>

#include "combat/AnimationType.h"
#include "combat/PlayerController.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"

using namespace fl;

namespace {

// The fighter's strikes, the bone that lands each and the body part drawn there.
struct Striker {
  AnimationType type;
  HumanBone bone;
  const char* part;
};
constexpr Striker kStrikers[] = {
    {AnimationType::RightPunch, HumanBone::RightHand, "RightGlovePart"},
    {AnimationType::LeftPunch, HumanBone::LeftHand, "LeftGlovePart"},
    {AnimationType::RightKick, HumanBone::RightFoot, "RightShoePart"},
    {AnimationType::LeftKick, HumanBone::LeftFoot, "LeftShoePart"},
};

// Poses the skeleton as the animator does with the clip alone at `time`.
void PoseAt(Skeleton& skeleton, const AnimationClip& clip, float time) {
  AnimationClip::Pose pose;
  clip.Sample(time, pose);
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBone bone = HumanBoneAt(i);
    if (Transform* t = skeleton.Bone(bone))
      t->SetLocalRotation(skeleton.RestRotation(bone) * pose.rotation[static_cast<size_t>(i)]);
  }
  skeleton.Bone(HumanBone::Hips)->SetLocalPosition(skeleton.RestPosition(HumanBone::Hips) + pose.hipsOffset);
}

}  // namespace

// Every strike clip of the fighter brings the glove or shoe that lands it to the place where
// the strike's spark or burst plays, at the clip's moment of impact.
TEST(StrikeReachTest, FistAndFootMeetTheEffectAtTheHit) {
  AnimationLibrary::Clear();
  HeadlessBackend backend(1.0 / 60);
  Engine engine(backend);
  std::string error;
  const auto body = CharacterBody::Load("Fighter", &error);
  ASSERT_TRUE(body) << error;
  Skeleton& skeleton = BuildCharacter(engine.CurrentScene(), nullptr, *body);
  // Away from the origin and turned, as the fight places the fighter on its way down the line.
  skeleton.GetTransform().SetPositionAndRotation({1.5f, 0.0f, 37.0f}, QuatFromEuler(0.0f, 90.0f, 0.0f));
  auto& animator = skeleton.Owner().AddComponent<Animator>();
  ASSERT_TRUE(animator.LoadStates("Fighter", &error)) << error;

  int measured = 0;
  for (const Striker& s : kStrikers) {
    const CharacterBody::Part* part = nullptr;
    for (const auto& p : body->parts)
      if (p.name == s.part) part = &p;
    ASSERT_TRUE(part) << s.part;
    ASSERT_EQ(part->bone, s.bone) << s.part;
    for (const char* variant : {"1", "2"}) {
      const std::string state = std::string(AnimationTypeName(s.type)) + variant;
      SCOPED_TRACE(state);
      const Animator::State* st = animator.FindState(state);
      ASSERT_TRUE(st && st->clip);
      int hits = 0;
      for (const auto& event : st->clip->Events()) {
        if (event.name != "Hit") continue;
        ++hits;
        PoseAt(skeleton, *st->clip, event.time);
        const Vec3 at = skeleton.Bone(s.bone)->TransformPoint(part->offset);
        const Vec3 effect = PlayerController::StrikeEffectPosition(s.type, skeleton.GetTransform());
        const float gap = glm::length(at - effect);
        EXPECT_LE(gap, 0.10f) << st->clip->Name() << " at " << event.time << " s: " << s.part << " is "
                              << gap * 100.0f << " cm from the effect";
        ++measured;
      }
      EXPECT_EQ(hits, 1);
    }
  }
  EXPECT_EQ(measured, 8);
  AnimationLibrary::Clear();
}
