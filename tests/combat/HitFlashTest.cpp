#include <gtest/gtest.h>

#include <vector>

#include "combat/HitFlash.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Shape.h"

// The part on the bone nearest the strike lights up for three drawn frames, then looks as it
// did; the other parts never change.
TEST(HitFlashTest, TheNearestPartGlowsForThreeFramesAndThenLooksAsBefore) {
  fl::HeadlessBackend backend{1.0 / 60};
  fl::Engine engine{backend};
  fl::Scene& scene = engine.CurrentScene();
  fl::SceneObject& root = scene.CreateObject("Fighter");
  auto& flash = root.AddComponent<HitFlash>();
  std::vector<fl::SceneObject*> bones{&root};
  std::vector<fl::Shape*> parts;
  for (int i = 0; i < 2; ++i) {
    fl::SceneObject& bone = scene.CreateObject("Bone", &root.GetTransform());
    bone.GetTransform().SetLocalPosition(fl::Vec3(0.0f, 1.0f + i, 0.0f));
    auto& shape = scene.CreateObject("Part", &bone.GetTransform()).AddComponent<fl::Shape>();
    shape.material.emissive = fl::Color(0.1f, 0.0f, 0.0f, 0.0f);
    bones.push_back(&bone);
    parts.push_back(&shape);
  }
  engine.RunFrame();
  flash.Flash(bones, fl::Vec3(0.0f, 2.1f, 0.2f));
  const fl::Color lit = parts[1]->material.emissive;
  EXPECT_GT(lit.r, 0.5f);
  EXPECT_EQ(parts[0]->material.emissive, fl::Color(0.1f, 0.0f, 0.0f, 0.0f));
  int litFrames = 1;  // the frame of the hit is drawn lit
  for (int i = 0; i < 5; ++i) {
    engine.RunFrame();
    if (parts[1]->material.emissive == lit) ++litFrames;
  }
  EXPECT_EQ(litFrames, HitFlash::kFrames);
  EXPECT_EQ(parts[1]->material.emissive, fl::Color(0.1f, 0.0f, 0.0f, 0.0f));
}
