// The ranking label above an enemy clears the head of every body in content/Enemies, the
// bosses' crowns and helmets too, whichever body a life puts on.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "combat/EnemyController.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/Rotation.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Shape.h"

namespace {

constexpr float kBuiltLabelHeight = 2.05f;  // what the enemy templates give every body

// The highest point of the head's parts in the world, from each part's rotated box.
float HeadTopInWorld(const fl::Skeleton& skeleton) {
  const fl::Transform* head = skeleton.Bone(fl::HumanBone::Head);
  float top = -std::numeric_limits<float>::infinity();
  for (const fl::Shape* shape : head->Owner().GetComponentsInChildren<fl::Shape>(true)) {
    const fl::Mat4& m = shape->GetTransform().LocalToWorld();
    for (int corner = 0; corner < 8; ++corner) {
      const fl::Vec3 half = 0.5f * shape->size;
      const fl::Vec4 p(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                       corner & 4 ? half.z : -half.z, 1.0f);
      top = std::max(top, (m * p).y);
    }
  }
  return top;
}

class EnemyControllerLabelTest : public ::testing::Test {
 protected:
  // An enemy like the game's templates build it: bodies under the root, a label at one height.
  EnemyController& BuildEnemy(const std::vector<std::string>& normal,
                              const std::vector<std::string>& bosses) {
    fl::Scene& scene = engine.CurrentScene();
    fl::SceneObject& root = scene.CreateObject("Enemy");
    auto& enemy = root.AddComponent<EnemyController>();
    const auto addBody = [&](const std::string& name) -> fl::SceneObject& {
      std::string error;
      const auto json = fl::Resources::LoadJson("Enemies/" + name, &error);
      EXPECT_TRUE(json.has_value()) << error;
      const auto body = fl::CharacterBody::FromJson(json.value_or(nlohmann::json::object()), name, &error);
      EXPECT_TRUE(body.has_value()) << error;
      fl::Skeleton& skeleton =
          fl::BuildCharacter(scene, &root.GetTransform(), body.value_or(fl::CharacterBody{}));
      skeleton.Owner().AddComponent<fl::Animator>();
      skeleton.Owner().SetActive(false);
      skeletons[&skeleton.Owner()] = &skeleton;
      return skeleton.Owner();
    };
    for (const std::string& name : normal) enemy.normalMeshes.push_back(&addBody(name));
    for (const std::string& name : bosses) enemy.bossMeshes.push_back({&addBody(name), {}});
    fl::SceneObject& label = scene.CreateObject("Label Canvas", &root.GetTransform());
    label.GetTransform().SetLocalPosition(fl::Vec3(0.0f, kBuiltLabelHeight, 0.0f));
    enemy.canvas = &label;
    return enemy;
  }

  fl::HeadlessBackend backend;
  fl::Engine engine{backend};
  std::map<const fl::SceneObject*, const fl::Skeleton*> skeletons;
};

TEST_F(EnemyControllerLabelTest, TheLabelClearsTheHeadOfEveryBodyTheSameWay) {
  struct Case {
    const char* body;
    bool boss;
  };
  const std::vector<Case> cases = {{"Thug", false},    {"Boxer", false},   {"Biker", false}, {"Punk", false},
                                   {"Bruiser", false}, {"Champion", true}, {"Warlord", true}};
  std::vector<float> gaps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EnemyController& enemy = c.boss ? BuildEnemy({}, {c.body}) : BuildEnemy({c.body}, {});
    // Queue place 10 is a boss, 1 an ordinary enemy; the enemy stands off the origin, turned.
    enemy.ActivateEnemy(100.0f, 5.0f, 1.5f, c.boss ? 10 : 1, fl::Vec3(3.0f, 0.5f, 12.0f),
                        fl::QuatFromEuler(0.0f, 180.0f, 0.0f));
    ASSERT_NE(enemy.CurrentBody(), nullptr);
    const float headTop = HeadTopInWorld(*skeletons.at(enemy.CurrentBody()));
    const float label = enemy.canvas->GetTransform().Position().y;
    // The glyphs (about a sixth of a unit tall at the game's label size) sit wholly above the head.
    EXPECT_GT(label - 0.09f, headTop);
    gaps.push_back(label - headTop);
  }
  // The same gap over every head, so no label floats far above a small body either.
  const auto [low, high] = std::minmax_element(gaps.begin(), gaps.end());
  EXPECT_LT(*high - *low, 0.08f);
}

TEST_F(EnemyControllerLabelTest, TheLabelMovesWithTheBodyEachLifePutsOn) {
  EnemyController& enemy = BuildEnemy({"Thug"}, {"Warlord"});
  enemy.ActivateEnemy(100.0f, 5.0f, 1.5f, 10, fl::Vec3(0.0f), fl::QuatFromEuler(0.0f, 180.0f, 0.0f));
  const float boss = enemy.canvas->GetTransform().LocalPosition().y;
  enemy.ActivateEnemy(100.0f, 5.0f, 1.5f, 11, fl::Vec3(0.0f), fl::QuatFromEuler(0.0f, 180.0f, 0.0f));
  const float ordinary = enemy.canvas->GetTransform().LocalPosition().y;
  EXPECT_GT(boss, ordinary + 0.3f);  // the Warlord stands about half a unit taller than the Thug
  EXPECT_GT(boss, kBuiltLabelHeight);
}

TEST_F(EnemyControllerLabelTest, ABodyWithoutAHeadPartKeepsTheBuiltHeight) {
  fl::Scene& scene = engine.CurrentScene();
  fl::SceneObject& root = scene.CreateObject("Enemy");
  auto& enemy = root.AddComponent<EnemyController>();
  fl::CharacterBody headless;
  headless.parts.push_back({"Torso",
                            fl::HumanBone::Chest,
                            fl::Shape::Primitive::Box,
                            fl::Vec3(0.4f),
                            fl::Vec3(0.0f),
                            fl::Vec3(0.0f),
                            {},
                            0.05f,
                            true});
  fl::Skeleton& skeleton = fl::BuildCharacter(scene, &root.GetTransform(), headless);
  skeleton.Owner().AddComponent<fl::Animator>();
  enemy.normalMeshes.push_back(&skeleton.Owner());
  fl::SceneObject& label = scene.CreateObject("Label Canvas", &root.GetTransform());
  label.GetTransform().SetLocalPosition(fl::Vec3(0.0f, kBuiltLabelHeight, 0.0f));
  enemy.canvas = &label;
  enemy.ActivateEnemy(100.0f, 5.0f, 1.5f, 1, fl::Vec3(0.0f), fl::QuatFromEuler(0.0f, 180.0f, 0.0f));
  EXPECT_FALSE(enemy.HeadTop().has_value());
  EXPECT_FLOAT_EQ(label.GetTransform().LocalPosition().y, kBuiltLabelHeight);
}

}  // namespace
