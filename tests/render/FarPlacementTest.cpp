// Placements, screen projections and sparks far from the world's zero are as exact as near it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"

namespace fl {
namespace {

// Where the fight stands at saved level 100,000 and at saved level 1,000,000 (along z).
constexpr float kFar[] = {6.0e6f, 6.0e7f};

class FarPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_.SetScreenSize(720, 1280);
    engine_.RunFrame();
  }
  Scene& Current() { return engine_.CurrentScene(); }

  // A chain like a fighter's: a root at `rootZ`, a turned hips bone, an arm, a fist.
  Transform& Chain(float rootZ) {
    Transform& root = Current().CreateObject("Fighter").GetTransform();
    root.SetPosition({0.25f, 0.0f, rootZ});
    root.SetRotation(QuatFromEuler(0.0f, 180.0f, 0.0f));
    Transform& hips = Current().CreateObject("Hips", &root).GetTransform();
    hips.SetLocalPosition({0.0f, 0.93f, 0.02f});
    hips.SetLocalRotation(QuatFromEuler(5.0f, 20.0f, 0.0f));
    Transform& arm = Current().CreateObject("Arm", &hips).GetTransform();
    arm.SetLocalPosition({0.21f, 0.38f, 0.03f});
    arm.SetLocalRotation(QuatFromEuler(-80.0f, 10.0f, 15.0f));
    arm.SetLocalScale(Vec3(1.1f));
    Transform& fist = Current().CreateObject("Fist", &arm).GetTransform();
    fist.SetLocalPosition({0.0f, 0.0f, 0.55f});
    return fist;
  }

  HeadlessBackend backend_;
  Engine engine_{backend_};
};

TEST_F(FarPlacementTest, PrecisePositionIsTheNearPositionMovedOut) {
  const Transform& near = Chain(0.0f);
  for (const float far : kFar) {
    SCOPED_TRACE(far);
    const Transform& out = Chain(far);
    const glm::dvec3 moved = glm::dvec3(near.Position()) + glm::dvec3(0.0, 0.0, far);
    EXPECT_LT(glm::length(out.PrecisePosition() - moved), 1e-6);
    // The float position rounds to what a float holds out there: the reason for the precise one.
    EXPECT_GT(glm::length(glm::dvec3(out.Position()) - moved), 0.01);
    // Relative to a point near it, the placement is the near one, rotation and scale included.
    const Mat4 relative = out.LocalToWorldRelativeTo(glm::dvec3(0.0, 0.0, far));
    const Mat4& expected = near.LocalToWorld();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(relative[c][r], expected[c][r], 1e-5f) << c << "," << r;
  }
}

TEST_F(FarPlacementTest, PrecisePositionFollowsEveryMoveAboveIt) {
  Transform& fist = Chain(kFar[0]);
  Transform& arm = *fist.Parent();
  Transform& hips = *arm.Parent();
  Transform& root = *hips.Parent();
  // Read once, so that what follows has a cached placement to go stale.
  const glm::dvec3 before = fist.PrecisePosition();
  struct Move {
    const char* name;
    void (*apply)(Transform& root, Transform& hips, Transform& arm);
  };
  const Move moves[] = {
      {"the root moves",
       [](Transform& r, Transform&, Transform&) {
         r.Translate({0.0f, 0.0f, 0.5f});
       }},
      {"the hips turn",
       [](Transform&, Transform& h, Transform&) { h.SetLocalRotation(QuatFromEuler(0, 60, 0)); }},
      {"the arm grows", [](Transform&, Transform&, Transform& a) { a.SetLocalScale(Vec3(1.5f)); }},
      {"the arm is re-parented to the root",
       [](Transform& r, Transform&, Transform& a) { a.SetParent(&r, false); }},
  };
  glm::dvec3 last = before;
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    m.apply(root, hips, arm);
    const glm::dvec3 now = fist.PrecisePosition();
    EXPECT_GT(glm::length(now - last), 1e-3) << "the fist moved with it";
    // The float chain agrees, to what a float holds out there.
    EXPECT_LT(glm::length(now - glm::dvec3(fist.Position())), 2.0);
    last = now;
  }
}

TEST_F(FarPlacementTest, WorldToScreenLandsOnTheSamePixelFarOut) {
  Camera& camera = Current().CreateObject("Camera").AddComponent<Camera>();
  auto project = [&](float far) {
    camera.GetTransform().SetPosition({3.5f, 2.75f, far - 4.0f});
    camera.GetTransform().SetEulerAngles({20.0f, 295.0f, 0.0f});
    // The enemy's place, as the rules give it: a float that is exact out there too.
    return camera.WorldToScreen({0.25f, 1.5f, far});
  };
  const Vec3 near = project(0.0f);
  ASSERT_GT(near.z, 0.0f);
  for (const float far : kFar) {
    SCOPED_TRACE(far);
    const Vec3 out = project(far);
    EXPECT_NEAR(out.x, near.x, 0.05f);
    EXPECT_NEAR(out.y, near.y, 0.05f);
    EXPECT_NEAR(out.z, near.z, 1e-4f);
  }
}

TEST_F(FarPlacementTest, SparksFlyTheSamePathFarOut) {
  auto fly = [&](float far) {
    Transform& fist = Chain(far);
    ParticleEffectSettings settings;
    settings.burstCount = 8;
    settings.speedMin = 1.0f;
    settings.speedMax = 3.0f;
    settings.gravity = Vec3(0.0f, -9.0f, 0.0f);
    settings.drag = 2.0f;
    settings.lifetimeMin = settings.lifetimeMax = 2.0f;
    ParticleEffect& effect = Current().CreateObject("Spark", &fist).AddComponent<ParticleEffect>(settings);
    Random::Seed(3);
    effect.Play();
    // A second burst while the first still flies, from further on (a step a float holds
    // exactly at either distance).
    fist.Root().Translate({0.0f, 0.0f, 4.0f});
    for (int i = 0; i < 20; ++i) effect.Advance(1.0f / 60.0f);
    effect.Play();
    for (int i = 0; i < 20; ++i) effect.Advance(1.0f / 60.0f);
    std::vector<glm::dvec3> places;
    for (const Particle& p : effect.LiveParticles()) places.push_back(effect.Anchor() + glm::dvec3(p.offset));
    return places;
  };
  const std::vector<glm::dvec3> near = fly(0.0f);
  ASSERT_EQ(near.size(), 16u);
  for (const float far : kFar) {
    SCOPED_TRACE(far);
    const std::vector<glm::dvec3> out = fly(far);
    ASSERT_EQ(out.size(), near.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_LT(glm::length(out[i] - glm::dvec3(0.0, 0.0, far) - near[i]), 1e-5) << "particle " << i;
  }
}

}  // namespace
}  // namespace fl
