// A fight drawn far from the world's zero looks the same as the same fight drawn near it.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devtools/FixedStepBackend.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/gl/Renderer3D.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/content/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SceneLighting.h"
#include "platform/render/Shape.h"
#include "platform/render/SkyMaterial.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/FrameReadBack.h"

namespace fl {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;
// Enemies stand 6 units apart along z, ten to a level: the fight at saved level 100,000 stands
// about 6 million units out, where a float resolves half a unit, and at saved level 1,000,000
// about 60 million, where it resolves 4 units.
constexpr float kLevel100000 = 6.0e6f;
constexpr float kLevel1000000 = 6.0e7f;

struct Picture {
  std::vector<unsigned char> pixels;  // RGBA
  int shapes = 0, shadows = 0, particles = 0;
};

// How two pictures differ: pixels whose colour differs by more than the tolerance in any channel.
struct Difference {
  int pixels = 0;
  int largest = 0;  // the largest difference of one channel, 0..255
};

Difference Compare(const Picture& a, const Picture& b, int tolerance) {
  Difference d;
  for (std::size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4) {
    int worst = 0;
    for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.pixels[i + c] - b.pixels[i + c]));
    d.largest = std::max(d.largest, worst);
    if (worst > tolerance) ++d.pixels;
  }
  return d;
}

// Opens the backend on the offscreen driver (skipped when this machine has none); every frame
// is one fixed step, so that sparks move the same way in every picture.
class RenderFarOriginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SdlOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.multisample = false;
    std::string error;
    LogCapture quiet;
    backend_ = SdlBackend::Create(options, &error);
    if (!backend_) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
    ASSERT_NE(backend_->Scene3D(), nullptr) << "the 3D renderer's shaders did not build";
    fixed_ = std::make_unique<FixedStepBackend>(*backend_);
    frame_.AttachTo(*backend_);
    fighter_ = CharacterBody::Load("Fighter", &error);
    ASSERT_TRUE(fighter_) << error;
    brute_ = CharacterBody::Load("Brute", &error);
    ASSERT_TRUE(brute_) << error;
  }

  // A fighter in a fight pose: the striking arm out, the guard up, the knees bent.
  static void Pose(Skeleton& s, float side) {
    auto turn = [&](HumanBone bone, Vec3 degrees) {
      if (Transform* t = s.Bone(bone)) t->SetLocalRotation(t->LocalRotation() * QuatFromEuler(degrees));
    };
    turn(HumanBone::Spine, {8, 12 * side, 0});
    turn(HumanBone::Head, {-6, -10 * side, 0});
    turn(HumanBone::RightUpperArm, {-75, 20, 10});
    turn(HumanBone::RightLowerArm, {-10, 0, 0});
    turn(HumanBone::LeftUpperArm, {-40, -25, -20});
    turn(HumanBone::LeftLowerArm, {-95, 0, 0});
    turn(HumanBone::LeftUpperLeg, {-25, 0, 0});
    turn(HumanBone::LeftLowerLeg, {35, 0, 0});
    turn(HumanBone::RightUpperLeg, {10, 0, 0});
    turn(HumanBone::RightLowerLeg, {15, 0, 0});
  }

  // The same fight with its every position `far` units further along z (the fight's root is
  // there, everything else under it, as a float can hold no finer place so far out): a floor, the fighter
  // and the enemy facing each other, a spark burst on the fist and one on the enemy's chest, the
  // enemy's label above its head, and the camera on a rig behind the fighter's shoulder. Drawn
  // after `frames` fixed steps.
  Picture Draw(float far, int frames) {
    engine_.reset();
    engine_ = std::make_unique<Engine>(*fixed_);
    engine_->Pacing().targetFrameRate = 0;
    std::vector<ParticleEffect*> sparks;
    engine_->RegisterScene(0, "far fight", [&](Scene& scene) {
      SceneObject& fight = scene.CreateObject("Fight");
      fight.GetTransform().SetPosition({0.0f, 0.0f, far});
      Transform* const root = &fight.GetTransform();
      SceneObject& rig = scene.CreateObject("Camera Rig", root);
      rig.GetTransform().SetLocalPosition(Vec3(1.5f, 1.75f, -3.0f));
      rig.GetTransform().SetRotation(LookRotation(Vec3(-1.5f, -0.75f, 3.0f), kUp));
      SceneObject& cam = scene.CreateObject("Main Camera", &rig.GetTransform());
      // A shake offset, as the game's camera has under its rig.
      cam.GetTransform().SetLocalPosition({0.013f, -0.007f, 0.0f});
      cam.AddComponent<Camera>().SetBackgroundColor(Color(0.1f, 0.1f, 0.12f, 1.0f));

      SceneObject& env = scene.CreateObject("Environment");
      SkyMaterial& sky = env.AddComponent<SkyMaterial>();
      sky.top = Color(0.3f, 0.5f, 0.9f, 1);
      sky.horizon = Color(0.9f, 0.85f, 0.75f, 1);
      SceneLighting& light = env.AddComponent<SceneLighting>();
      light.sunDirection = Vec3(0.4f, 0.8f, -0.45f);
      light.fogStart = 6.0f;
      light.fogEnd = 30.0f;

      SceneObject& floor = scene.CreateObject("Floor", root);
      floor.GetTransform().SetLocalPosition(Vec3(0.0f, -0.05f, 0.0f));
      Shape& ground = floor.AddComponent<Shape>();
      ground.primitive = Shape::Primitive::Box;
      ground.size = Vec3(6.0f, 0.1f, 12.0f);
      ground.material.baseColor = Color(0.55f, 0.5f, 0.45f, 1.0f);

      Skeleton& player = BuildCharacter(scene, root, *fighter_);
      player.GetTransform().SetLocalPosition(Vec3(-0.25f, 0.0f, -1.0f));
      Pose(player, 1.0f);
      Skeleton& enemy = BuildCharacter(scene, root, *brute_);
      enemy.GetTransform().SetLocalPosition(Vec3(0.25f, 0.0f, 0.0f));
      enemy.GetTransform().SetRotation(QuatFromEuler(0.0f, 180.0f, 0.0f));
      Pose(enemy, -1.0f);

      auto spark = [&](Transform* bone, Vec3 local, ParticleEffectSettings::Blend blend, Color color) {
        ParticleEffectSettings settings;
        settings.burstCount = 24;
        settings.speedMin = 0.5f;
        settings.speedMax = 2.0f;
        settings.shape = ParticleEffectSettings::Shape::Sphere;
        settings.gravity = Vec3(0.0f, -3.0f, 0.0f);
        settings.lifetimeMin = settings.lifetimeMax = 5.0f;
        settings.sizeMin = settings.sizeMax = 0.05f;
        settings.sizeOverLife = Curve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
        settings.startColor = settings.endColor = color;
        settings.blend = blend;
        SceneObject& o = scene.CreateObject("Spark", bone);
        o.GetTransform().SetLocalPosition(local);
        sparks.push_back(&o.AddComponent<ParticleEffect>(settings));
      };
      spark(player.Bone(HumanBone::RightHand), Vec3(0.0f, 0.0f, 0.05f),
            ParticleEffectSettings::Blend::Additive, Color(1.0f, 0.6f, 0.1f, 1.0f));
      spark(enemy.Bone(HumanBone::Chest), Vec3(0.0f, 0.1f, 0.15f), ParticleEffectSettings::Blend::Alpha,
            Color(0.2f, 0.9f, 1.0f, 1.0f));

      // The ranking label: a world-space canvas above the enemy's head.
      SceneObject& label = scene.CreateObject("Label Canvas", &enemy.GetTransform());
      label.GetTransform().SetLocalPosition({0.0f, 2.1f, 0.0f});
      label.GetTransform().SetLocalScale(Vec3(-0.004f, 0.004f, 0.004f));
      label.AddComponent<Canvas>().SetMode(Canvas::RenderMode::WorldSpace);
      label.AddComponent<UiRect>().SetSizeDelta({120.0f, 40.0f});
      label.AddComponent<Image>().SetColor(Color(0.9f, 0.2f, 0.3f, 1.0f));
    });
    engine_->LoadScene(0);
    engine_->Run(1);
    // The bursts come from the same draws of the random numbers in every picture.
    Random::Seed(7);
    for (ParticleEffect* e : sparks) e->Play();
    engine_->Run(frames);
    EXPECT_EQ(frame_.glError, static_cast<GLenum>(GL_NO_ERROR));
    const Renderer3D::FrameStats& stats = backend_->Scene3D()->LastFrame();
    EXPECT_TRUE(stats.drewScene);
    return {frame_.pixels, stats.shapes, stats.shadows, stats.particles};
  }

  test::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<FixedStepBackend> fixed_;
  std::unique_ptr<Engine> engine_;
  test::FrameReadBack frame_;
  std::optional<CharacterBody> fighter_, brute_;
};

TEST_F(RenderFarOriginTest, FightFarOutLooksLikeTheFightNearTheOrigin) {
  // Sparks in flight for a fifth of a second, so that their motion is compared too.
  constexpr int kFrames = 12;
  const Picture near = Draw(0.0f, kFrames);
  ASSERT_GT(near.shapes, 20);
  ASSERT_EQ(near.shadows, 2) << "both fighters have their contact shadow";
  ASSERT_EQ(near.particles, 48);
  // The picture shows the fight, not only the background.
  const Picture empty{std::vector<unsigned char>(near.pixels.size(), 0), 0, 0, 0};
  ASSERT_GT(Compare(near, empty, 40).pixels, kWidth * kHeight / 4);

  struct Case {
    const char* name;
    float far;
  };
  for (const Case& c :
       {Case{"saved level 100,000", kLevel100000}, Case{"saved level 1,000,000", kLevel1000000}}) {
    SCOPED_TRACE(c.name);
    const Picture picture = Draw(c.far, kFrames);
    EXPECT_EQ(picture.shapes, near.shapes);
    EXPECT_EQ(picture.shadows, near.shadows);
    EXPECT_EQ(picture.particles, near.particles);
    // Rounding may tip an edge pixel; nothing more than a few of them may differ.
    const Difference d = Compare(near, picture, 8);
    EXPECT_LE(d.pixels, 20) << "pixels that differ by more than 8 of 255 (largest " << d.largest << ")";
  }
}

}  // namespace
}  // namespace fl
