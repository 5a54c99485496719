#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/HumanBone.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Shape.h"

using namespace fl;

namespace {

// The lowest and highest points and the rightmost extent (on the character's own x axis) of
// every part of the character under `root`, and the part that is lowest. The parts named in
// `carried` (weapons) count for the lowest point and the rightmost extent only.
struct Extent {
  const std::set<std::string>* carried = nullptr;
  float lowest = 1e9f;
  float highest = -1e9f;
  float rightmost = -1e9f;
  std::string lowestPart;
};

void Add(Extent& e, float y, float radius, const Transform& t) {
  if (!e.carried || !e.carried->count(t.Owner().Name())) e.highest = std::max(e.highest, y + radius);
  y -= radius;
  if (y >= e.lowest) return;
  e.lowest = y;
  e.lowestPart = t.Owner().Name();
}

void Measure(const Transform& t, const Transform& root, Extent& e) {
  if (const Shape* shape = t.Owner().GetComponent<Shape>()) {
    Vec3 half = 0.5f * shape->size;
    if (shape->primitive == Shape::Primitive::Sphere) half = Vec3(0.5f * shape->size.x);
    if (shape->primitive == Shape::Primitive::Capsule || shape->primitive == Shape::Primitive::Cylinder)
      half = Vec3(0.5f * shape->size.x, 0.5f * shape->size.y, 0.5f * shape->size.x);
    const bool round =
        shape->primitive == Shape::Primitive::Sphere || shape->primitive == Shape::Primitive::Capsule;
    if (round) {
      // The lowest point of a round part: its axis ends, less the radius.
      const float r = 0.5f * shape->size.x;
      const float along = std::max(half.y - r, 0.0f);
      for (float s : {-1.0f, 1.0f}) {
        const Vec3 end = t.TransformPoint(Vec3(0.0f, s * along / std::max(t.LossyScale().y, 1e-6f), 0.0f));
        Add(e, end.y, r, t);
        e.rightmost = std::max(e.rightmost, root.InverseTransformPoint(end).x + r);
      }
    } else {
      for (int c = 0; c < 8; ++c) {
        const Vec3 corner((c & 1 ? 1 : -1) * half.x, (c & 2 ? 1 : -1) * half.y, (c & 4 ? 1 : -1) * half.z);
        const Vec3 w = t.TransformPoint(corner);
        Add(e, w.y, 0.0f, t);
        e.rightmost = std::max(e.rightmost, root.InverseTransformPoint(w).x);
      }
    }
  }
  for (const Transform* c : t.Children()) Measure(*c, root, e);
}

// Every body the content holds: the characters of content/Bodies and the enemies of
// content/Enemies, by resource name.
std::vector<std::string> EveryBody() {
  std::vector<std::string> names;
  for (const char* folder : {"Bodies", "Enemies"})
    for (const auto& file : std::filesystem::directory_iterator(Resources::ContentFolder() / folder))
      if (file.path().extension() == ".json")
        names.push_back(std::string(folder) + "/" + file.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A boss's weapons, as parts on their bones, so that they are measured with the body (a boss
// carries one of them; all are measured).
void AddWeapons(const nlohmann::json& json, CharacterBody& body, std::set<std::string>& names) {
  const auto weapons = json.find("weapons");
  if (weapons == json.end() || !weapons->is_array()) return;
  for (const nlohmann::json& w : *weapons) {
    nlohmann::json parts = nlohmann::json::array();
    for (nlohmann::json part : w.value("parts", nlohmann::json::array())) {
      part["bone"] = w.value("bone", "RightHand");
      parts.push_back(std::move(part));
    }
    std::string error;
    const auto asBody = CharacterBody::FromJson({{"name", "Weapon"}, {"parts", parts}}, "weapon", &error);
    ASSERT_TRUE(asBody) << error;
    for (const CharacterBody::Part& part : asBody->parts) names.insert(part.name);
    body.parts.insert(body.parts.end(), asBody->parts.begin(), asBody->parts.end());
  }
}

constexpr double kStep = 1.0 / 60;
constexpr int kDownFrame = 48;  // 0.8 s after Die
constexpr int kLastFrame = 96;  // the clip has ended and holds its last pose

}  // namespace

// Every body's death (the shared clip or the body's own) brings it down onto the floor by
// 0.8 s and keeps it there: lying (a weapon in a hand may stand up), its lowest point, weapons
// included, within 3 cm of the floor, and to its left, away from the path the fighter runs to
// the next enemy (0.25 to the enemies' right).
TEST(DeathPoseTest, EveryBodyLiesOnTheFloorOffThePathFrom0_8Seconds) {
  const std::vector<std::string> names = EveryBody();
  ASSERT_GE(names.size(), 9u) << "the content's bodies were not found";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    HeadlessBackend backend{kStep};
    Engine engine{backend};
    std::string error;
    const auto json = Resources::LoadJson(name, &error);
    ASSERT_TRUE(json) << error;
    auto body = CharacterBody::FromJson(*json, name, &error);
    ASSERT_TRUE(body) << error;
    std::set<std::string> weapons;
    AddWeapons(*json, *body, weapons);
    const auto clip = AnimationLibrary::Get(body->ClipFor("Die"), &error);
    ASSERT_TRUE(clip) << error;
    Skeleton& skeleton = BuildCharacter(engine.CurrentScene(), nullptr, *body);
    skeleton.Owner().AddComponent<Animator>().AddState({"Die", clip});
    for (int frame = 1; frame <= kLastFrame; ++frame) {
      engine.RunFrame();
      if (frame < kDownFrame) continue;
      Extent e;
      e.carried = &weapons;
      Measure(skeleton.GetTransform(), skeleton.GetTransform(), e);
      EXPECT_NEAR(e.lowest, 0.0f, 0.03f)
          << "frame " << frame << ": the lowest point (" << e.lowestPart << ") is not on the floor";
      EXPECT_LT(e.highest, 0.75f) << "frame " << frame << ": the body is not lying down";
      EXPECT_LT(e.rightmost, 0.0f) << "frame " << frame << ": the body lies across the fighter's path";
      if (HasFailure()) break;
    }
  }
}

// A body's own clip replaces the shared one of that name, and only that one.
TEST(DeathPoseTest, ABodyPlaysItsOwnClipInPlaceOfTheSharedOne) {
  std::string error;
  const auto body = CharacterBody::FromJson(
      nlohmann::json::parse(R"({"parts": [], "ownClips": [{"for": "Die", "clip": "DieLow"}]})"), "own",
      &error);
  ASSERT_TRUE(body) << error;
  EXPECT_EQ(body->ClipFor("Die"), "DieLow");
  EXPECT_EQ(body->ClipFor("Idle"), "Idle");
  EXPECT_FALSE(CharacterBody::FromJson(
      nlohmann::json::parse(R"({"parts": [], "ownClips": [{"for": "Die"}]})"), "own", &error));
  EXPECT_NE(error.find("clip"), std::string::npos) << error;
}

// Every clip a fighter plays keeps its soles out of the floor but for a sinking of at most
// 10 cm (a bent stance, a lowered kick), inside the 15 cm the blob shadow allows a character.
// The death is held to the floor more tightly from 0.8 s on, above.
TEST(DeathPoseTest, EveryClipKeepsTheSolesNearTheFloor) {
  struct Fighter {
    const char* body;
    const char* animator;
  };
  const Fighter fighters[] = {{"Bodies/Fighter", "Animators/Fighter"},
                              {"Enemies/Thug", "Animators/Enemy"},
                              {"Enemies/Punk", "Animators/Enemy"},
                              {"Enemies/Warlord", "Animators/Enemy"},
                              {"Enemies/Champion", "Animators/Enemy"}};
  int clips = 0;
  for (const Fighter& f : fighters) {
    HeadlessBackend backend{kStep};
    Engine engine{backend};
    std::string error;
    const auto json = Resources::LoadJson(f.body, &error);
    ASSERT_TRUE(json) << error;
    const auto body = CharacterBody::FromJson(*json, f.body, &error);
    ASSERT_TRUE(body) << error;
    const auto animator = Resources::LoadJson(f.animator, &error);
    ASSERT_TRUE(animator) << error;
    Skeleton& skeleton = BuildCharacter(engine.CurrentScene(), nullptr, *body);
    for (const nlohmann::json& state : (*animator)["states"]) {
      const auto clip = AnimationLibrary::Get(body->ClipFor(state.at("clip").get<std::string>()), &error);
      ASSERT_TRUE(clip) << error;
      SCOPED_TRACE(std::string(f.body) + " " + clip->Name());
      ++clips;
      for (float time = 0.0f; time <= clip->Length(); time += 1.0f / 120.0f) {
        AnimationClip::Pose pose;
        clip->Sample(time, pose);
        for (int b = 0; b < kHumanBoneCount; ++b)
          if (Transform* bone = skeleton.Bone(HumanBoneAt(b)))
            bone->SetLocalRotation(skeleton.RestRotation(HumanBoneAt(b)) *
                                   pose.rotation[static_cast<size_t>(b)]);
        skeleton.Bone(HumanBone::Hips)
            ->SetLocalPosition(skeleton.RestPosition(HumanBone::Hips) + pose.hipsOffset);
        Extent e;
        Measure(skeleton.GetTransform(), skeleton.GetTransform(), e);
        EXPECT_GE(e.lowest, -0.10f) << "at " << time << " s " << e.lowestPart << " is " << -100.0f * e.lowest
                                    << " cm in the floor";
        if (HasFailure()) return;
      }
    }
  }
  EXPECT_GE(clips, 5 * 11);
}
