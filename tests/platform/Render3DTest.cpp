// The 3D scene drawn through SDL's offscreen driver and read back at probe points.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/CharacterBody.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/gl/Renderer3D.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SceneLighting.h"
#include "platform/render/Shape.h"
#include "platform/render/SkyMaterial.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/FrameReadBack.h"

namespace fl {
namespace {

constexpr int kWidth = 180;
constexpr int kHeight = 320;

float Distance(Color a, Color b) { return glm::length(Vec3(a) - Vec3(b)); }
float Brightness(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Opens the backend on the offscreen driver (skipped when this machine has none) and keeps
// the pixels of every frame drawn, read after the 3D pass.
class Render3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SdlOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.multisample = false;  // the probes read the frame inside a pass, on any machine
    std::string error;
    LogCapture quiet;
    backend_ = SdlBackend::Create(options, &error);
    if (!backend_) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
    ASSERT_NE(backend_->Scene3D(), nullptr) << "the 3D renderer's shaders did not build";
    frame_.AttachTo(*backend_);
  }

  // Builds the scene (with a camera at `eye` looking at `target`), runs two frames and keeps
  // the engine alive for probing.
  void Render(Vec3 eye, Vec3 target, const std::function<void(Scene&)>& build) {
    engine_.reset();
    engine_ = std::make_unique<Engine>(*backend_);
    engine_->Pacing().targetFrameRate = 0;
    engine_->RegisterScene(0, "render", [&](Scene& scene) {
      SceneObject& cam = scene.CreateObject("Main Camera");
      cam.GetTransform().SetPosition(eye);
      cam.GetTransform().LookAt(target);
      camera_ = &cam.AddComponent<Camera>();
      camera_->SetBackgroundColor(Color(0.1f, 0.1f, 0.1f, 1.0f));
      build(scene);
    });
    engine_->LoadScene(0);
    engine_->Run(2);
    EXPECT_EQ(frame_.glError, static_cast<GLenum>(GL_NO_ERROR));
  }

  // The colour at pixel (x, y) from the bottom left, averaged over 3x3 pixels.
  Color Pixel(int x, int y) const {
    Color sum(0.0f);
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = std::clamp(x + dx, 0, frame_.width - 1), py = std::clamp(y + dy, 0, frame_.height - 1);
        const unsigned char* p = frame_.pixels.data() + (static_cast<size_t>(py) * frame_.width + px) * 4;
        sum += Color(p[0], p[1], p[2], p[3]) / 255.0f;
        ++n;
      }
    return sum / static_cast<float>(n);
  }
  // The colour where the world point shows on screen.
  Color At(Vec3 world) const {
    const Vec3 s = camera_->WorldToScreen(world);
    return Pixel(static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)));
  }
  const Renderer3D::FrameStats& Stats() const { return backend_->Scene3D()->LastFrame(); }

  static Shape& AddShape(Scene& scene, const char* name, Shape::Primitive primitive, Vec3 position, Vec3 size,
                         Color color) {
    SceneObject& o = scene.CreateObject(name);
    o.GetTransform().SetPosition(position);
    Shape& s = o.AddComponent<Shape>();
    s.primitive = primitive;
    s.size = size;
    s.material.baseColor = color;
    return s;
  }

  // Set before SDL starts and kept while it runs; put back afterwards.
  test::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<Engine> engine_;
  Camera* camera_ = nullptr;
  test::FrameReadBack frame_;
};

TEST_F(Render3DTest, SkyRunsFromItsTopColourThroughTheHorizonToItsBottom) {
  SkyMaterial* sky = nullptr;
  Render({0, 1, 0}, {0, 1, 10}, [&](Scene& scene) {
    SceneObject& env = scene.CreateObject("Environment");
    sky = &env.AddComponent<SkyMaterial>();
    sky->top = Color(0.1f, 0.3f, 0.9f, 1);
    sky->horizon = Color(0.95f, 0.85f, 0.7f, 1);
    sky->bottom = Color(0.3f, 0.2f, 0.1f, 1);
    // The sun behind the camera keeps its glow out of the picture.
    env.AddComponent<SceneLighting>().sunDirection = Vec3(0, 0.2f, -1);
  });
  ASSERT_TRUE(Stats().drewScene);
  const Color top = Pixel(kWidth / 2, kHeight - 2), middle = Pixel(kWidth / 2, kHeight / 2),
              bottom = Pixel(kWidth / 2, 1);
  EXPECT_LT(Distance(middle, sky->horizon), 0.03f);
  EXPECT_LT(Distance(top, sky->top), Distance(top, sky->horizon));
  EXPECT_LT(Distance(bottom, sky->bottom), Distance(bottom, sky->horizon));
  // The top row shows the gradient's colour for that view direction (60 degrees tall view).
  const float h = std::tan(glm::radians(30.0f)) * (1.0f - 2.0f / kHeight);
  EXPECT_LT(Distance(top, sky->ColorToward({0, h, 1})), 0.03f);
}

TEST_F(Render3DTest, SunSideOfABoxIsBrighterThanItsShadowSide) {
  Render({0, 1, -4}, {0, 1, 0}, [&](Scene& scene) {
    Shape& box =
        AddShape(scene, "Box", Shape::Primitive::Box, {0, 1, 0}, Vec3(1.2f), Color(0.8f, 0.3f, 0.3f, 1));
    box.castsShadow = false;
    // Turned so the camera sees one face lit from the right and one from the left.
    box.GetTransform().SetEulerAngles({0, 45, 0});
    scene.CreateObject("Light").AddComponent<SceneLighting>().sunDirection = Vec3(1, 0.2f, 0);
  });
  ASSERT_EQ(Stats().shapes, 1);
  const Color sunSide = At({0.3f, 1, -0.3f}), shadowSide = At({-0.3f, 1, -0.3f});
  EXPECT_GT(Brightness(sunSide), Brightness(shadowSide) + 0.15f);
  // The shadow side is still lit by the ambient light, not black, and keeps its hue.
  EXPECT_GT(Brightness(shadowSide), 0.12f);
  EXPECT_GT(shadowSide.r, shadowSide.g);
}

TEST_F(Render3DTest, FogPullsAFarShapeTowardsTheFogColour) {
  const Color fog(0.2f, 0.9f, 0.4f, 1.0f);
  const Vec3 nearBox(-1.0f, 0, 6), farBox(14, 0, 60);
  Render({0, 0, 0}, {0, 0, 1}, [&](Scene& scene) {
    AddShape(scene, "Near", Shape::Primitive::Box, nearBox, Vec3(1.0f), Color(0.8f, 0.1f, 0.1f, 1));
    AddShape(scene, "Far", Shape::Primitive::Box, farBox, Vec3(10.0f), Color(0.8f, 0.1f, 0.1f, 1));
    SceneLighting& l = scene.CreateObject("Light").AddComponent<SceneLighting>();
    l.fogColor = fog;
    l.fogStart = 5;
    l.fogEnd = 80;
  });
  const Color nearColor = At(nearBox - Vec3(0, 0, 0.5f)), farColor = At(farBox - Vec3(0, 0, 5));
  EXPECT_GT(nearColor.r, nearColor.g) << "the near box still shows its own colour";
  EXPECT_LT(Distance(farColor, fog), Distance(nearColor, fog) - 0.2f);
  EXPECT_GT(farColor.g, farColor.r);
}

TEST_F(Render3DTest, BlobShadowDarkensTheGroundUnderACaster) {
  struct Case {
    const char* name;
    bool castsShadow;
    float height;  // of the ball's centre above the ground
  };
  const std::vector<Case> cases = {{"low", true, 0.5f}, {"none", false, 0.5f}, {"high", true, 1.6f}};
  std::vector<float> ground, aside;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Render({0, 3, -4}, {0, 0, 0}, [&](Scene& scene) {
      AddShape(scene, "Ground", Shape::Primitive::Plane, {0, 0, 0}, {20, 1, 20}, Color(0.7f, 0.7f, 0.7f, 1));
      Shape& ball =
          AddShape(scene, "Ball", Shape::Primitive::Sphere, {0, c.height, 0}, Vec3(0.6f), Color(1, 1, 1, 1));
      ball.castsShadow = c.castsShadow;
    });
    EXPECT_EQ(Stats().shadows, c.castsShadow ? 1 : 0);
    // Under the ball but on the camera's side of it, so the ball itself does not hide it.
    ground.push_back(Brightness(At({0, 0, -0.15f})));
    aside.push_back(Brightness(At({2.5f, 0, 1})));
  }
  // Away from the ball the ground is the same in every case.
  EXPECT_NEAR(aside[0], aside[1], 0.01f);
  EXPECT_NEAR(aside[2], aside[1], 0.01f);
  EXPECT_LT(ground[0], ground[1] - 0.08f) << "a ball just above the ground darkens it";
  EXPECT_LT(ground[0], ground[2]) << "the shadow of a higher ball is fainter";
  EXPECT_LT(ground[2], ground[1]);
}

TEST_F(Render3DTest, FightersAreDrawnOneCallPerMeshKindWithOneShadowEach) {
  std::string error;
  const auto fighter = CharacterBody::Load("Fighter", &error);
  ASSERT_TRUE(fighter) << error;
  SceneObject* hidden = nullptr;
  Render({0, 1.5f, -5}, {0, 1, 0}, [&](Scene& scene) {
    for (int i = 0; i < 3; ++i) {
      Skeleton& s = BuildCharacter(scene, nullptr, *fighter);
      s.GetTransform().SetPosition({static_cast<float>(i) * 1.2f - 1.2f, 0, 0});
      if (i == 2) hidden = &s.Owner();
    }
    hidden->SetActive(false);
  });
  const int parts = static_cast<int>(fighter->parts.size());
  EXPECT_EQ(Stats().shapes, 2 * parts) << "the inactive fighter is not drawn";
  EXPECT_EQ(Stats().shadows, 2);
  EXPECT_LT(Stats().meshKinds, parts);
  // Shapes plus one shadow call; no sky in this scene and no particles.
  EXPECT_EQ(Stats().drawCalls, Stats().meshKinds + 1);
  // Something was drawn in the middle, over the camera's background.
  EXPECT_GT(Distance(Pixel(kWidth / 2, kHeight / 2), Color(0.1f, 0.1f, 0.1f, 1)), 0.1f);
}

TEST_F(Render3DTest, AdditiveParticlesBrightenWhereTheyAre) {
  for (const bool play : {false, true}) {
    SCOPED_TRACE(play ? "played" : "not played");
    ParticleEffect* effect = nullptr;
    Render({0, 0, -3}, {0, 0, 0}, [&](Scene& scene) {
      ParticleEffectSettings settings;
      settings.burstCount = 1;
      settings.speedMin = settings.speedMax = 0.0f;
      settings.gravity = Vec3(0.0f);
      settings.lifetimeMin = settings.lifetimeMax = 10.0f;
      settings.sizeMin = settings.sizeMax = 0.5f;
      settings.sizeOverLife = Curve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
      settings.startColor = settings.endColor = Color(1.0f, 0.3f, 0.0f, 1.0f);
      settings.blend = ParticleEffectSettings::Blend::Additive;
      effect = &scene.CreateObject("Sparks").AddComponent<ParticleEffect>(settings);
    });
    // An effect bursts only once its scene is running.
    if (play) effect->Play();
    engine_->Run(1);
    // Beside the sprite's centre, where its colour shows rather than its white-hot core.
    const Color centre = At({0.1f, 0, 0});
    if (play) {
      EXPECT_EQ(Stats().particles, 1);
      EXPECT_GT(centre.r, 0.7f);
      EXPECT_GT(centre.r, centre.b + 0.4f);
    } else {
      EXPECT_EQ(Stats().particles, 0);
      EXPECT_LT(Distance(centre, Color(0.1f, 0.1f, 0.1f, 1)), 0.02f);
    }
  }
}

TEST_F(Render3DTest, CustomMeshShowsItsVertexColoursAndABrokenOneIsSkipped) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> indices;
    bool drawn;
  };
  const std::vector<Case> cases = {{"whole", {0, 1, 2, 0, 2, 3}, true},
                                   {"index past the vertices", {0, 1, 2, 0, 2, 9}, false},
                                   {"not whole triangles", {0, 1, 2, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = std::make_shared<Mesh>();
    // A square facing the camera (which looks along +z), wound to face it.
    mesh->positions = {{1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    mesh->colors.assign(4, Color(0.2f, 0.6f, 1.0f, 1.0f));
    mesh->indices = c.indices;
    LogCapture log;
    Render({0, 0, -3}, {0, 0, 0}, [&](Scene& scene) {
      Shape& s = scene.CreateObject("Made").AddComponent<Shape>();
      s.primitive = Shape::Primitive::Custom;
      s.mesh = mesh;
      s.material.baseColor = Color(1.0f);
      s.material.unlit = true;
      s.material.useVertexColors = true;
    });
    EXPECT_EQ(Stats().shapes, c.drawn ? 1 : 0);
    const Color centre = At({0, 0, 0});
    if (c.drawn) {
      EXPECT_LT(Distance(centre, Color(0.2f, 0.6f, 1.0f, 1)), 0.02f) << "unlit shows the vertex colour";
    } else {
      EXPECT_LT(Distance(centre, Color(0.1f, 0.1f, 0.1f, 1)), 0.02f);
      EXPECT_TRUE(log.Contains("custom mesh is not drawn"));
    }
  }
}

// Every level loads its scene again: the GPU copies of its meshes must not pile up. Each load
// makes its own custom mesh and sizes a crate differently in the same proportions, placed
// along one ray from the eye so that it keeps its size on screen (and its level of detail).
TEST_F(Render3DTest, GpuMeshesStayBoundedOverSceneReloads) {
  std::string error;
  const auto fighter = CharacterBody::Load("Fighter", &error);
  ASSERT_TRUE(fighter) << error;
  const Vec3 eye(0, 1.5f, -5);
  // More frames than the sweep interval of custom meshes nobody holds, so each load sees one.
  constexpr int kFramesPerLoad = 130;
  std::vector<int> held;
  for (int load = 0; load < 8; ++load) {
    SCOPED_TRACE(load);
    const float grow = 1.0f + 0.25f * static_cast<float>(load);
    Render(eye, {0, 1, 0}, [&](Scene& scene) {
      BuildCharacter(scene, nullptr, *fighter);
      Shape& crate =
          AddShape(scene, "Crate", Shape::Primitive::RoundedBox, eye + grow * Vec3(0.6f, -0.6f, 3.0f),
                   Vec3(0.4f, 0.2f, 0.3f) * grow, Color(0.8f, 0.5f, 0.2f, 1));
      crate.cornerRadius = 0.05f * grow;
      auto mesh = std::make_shared<Mesh>();
      mesh->positions = {{1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
      mesh->indices = {0, 1, 2, 0, 2, 3};
      Shape& made = scene.CreateObject("Made").AddComponent<Shape>();
      made.primitive = Shape::Primitive::Custom;
      made.mesh = mesh;
    });
    engine_->Run(kFramesPerLoad);
    ASSERT_TRUE(Stats().drewScene);
    EXPECT_GT(Stats().meshKinds, 2);
    held.push_back(Stats().gpuMeshes);
  }
  // The earlier loads' custom meshes are swept, and the crates share one mesh.
  for (std::size_t i = 1; i < held.size(); ++i) EXPECT_EQ(held[i], held[0]) << "after load " << i;
}

TEST_F(Render3DTest, NothingIsDrawnWithoutACamera) {
  engine_ = std::make_unique<Engine>(*backend_);
  engine_->Pacing().targetFrameRate = 0;
  engine_->RegisterScene(0, "no camera",
                         [](Scene& scene) { scene.CreateObject("Box").AddComponent<Shape>(); });
  engine_->LoadScene(0);
  engine_->Run(2);
  EXPECT_FALSE(Stats().drewScene);
  EXPECT_EQ(Stats().drawCalls, 0);
  EXPECT_EQ(frame_.glError, static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace fl
