// Cost of drawing one frame of an arena like the game's on the offscreen driver.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchWindow.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/gl/Renderer3D.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SceneLighting.h"
#include "platform/render/Shape.h"
#include "platform/render/SkyMaterial.h"

namespace {

using fl::Color;
using fl::Shape;
using fl::Vec3;

Shape& Prop(fl::Scene& scene, const char* name, Shape::Primitive primitive, Vec3 position, Vec3 size,
            Color color, float smoothness = 0.3f) {
  fl::SceneObject& o = scene.CreateObject(name);
  o.GetTransform().SetPosition(position);
  Shape& s = o.AddComponent<Shape>();
  s.primitive = primitive;
  s.size = size;
  s.material.baseColor = color;
  s.material.smoothness = smoothness;
  return s;
}

// A ring on a floor with posts, ropes, crates, barrels, cones and lamps (about twenty props),
// the player and the current enemy facing each other and five more enemies queued behind,
// under a sky with fog. Returns false when the content cannot be read.
bool BuildArena(fl::Scene& scene, fl::ParticleEffect** spark) {
  auto fighter = fl::CharacterBody::Load("Fighter", nullptr);
  auto brute = fl::CharacterBody::Load("Brute", nullptr);
  if (!fighter || !brute) return false;

  fl::SceneObject& env = scene.CreateObject("Environment");
  auto& sky = env.AddComponent<fl::SkyMaterial>();
  sky.top = Color(0.28f, 0.56f, 0.95f, 1);
  sky.horizon = Color(0.88f, 0.93f, 1.0f, 1);
  sky.bottom = Color(0.55f, 0.62f, 0.75f, 1);
  auto& light = env.AddComponent<fl::SceneLighting>();
  light.fogStart = 14;
  light.fogEnd = 60;

  fl::SceneObject& cam = scene.CreateObject("Main Camera");
  cam.GetTransform().SetPosition({0.0f, 3.4f, -5.2f});
  cam.GetTransform().LookAt({0.0f, 1.0f, 2.2f});
  cam.AddComponent<fl::Camera>().SetFieldOfView(55.0f);

  using P = Shape::Primitive;
  Prop(scene, "Floor", P::Plane, {0, 0, 10}, {40, 1, 60}, Color(0.55f, 0.72f, 0.5f, 1));
  Prop(scene, "Ring", P::RoundedBox, {0, 0.1f, 1.5f}, {5.0f, 0.2f, 5.0f}, Color(0.92f, 0.88f, 0.8f, 1))
      .cornerRadius = 0.08f;
  const Color post(0.85f, 0.2f, 0.25f, 1), rope(0.97f, 0.97f, 0.97f, 1);
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 ? 2.4f : -2.4f, z = i / 2 ? 3.9f : -0.9f;
    Prop(scene, "Post", P::Cylinder, {x, 0.75f, z}, {0.16f, 1.3f, 0.16f}, post, 0.6f);
    Prop(scene, "Lamp", P::Sphere, {x, 1.5f, z}, Vec3(0.22f), Color(1, 0.9f, 0.6f, 1)).material.emissive =
        Color(0.8f, 0.6f, 0.3f, 0);
  }
  Prop(scene, "Rope", P::Capsule, {-2.4f, 1.1f, 1.5f}, {0.05f, 4.8f, 0.05f}, rope)
      .GetTransform()
      .SetEulerAngles({90, 0, 0});
  Prop(scene, "Rope", P::Capsule, {2.4f, 1.1f, 1.5f}, {0.05f, 4.8f, 0.05f}, rope)
      .GetTransform()
      .SetEulerAngles({90, 0, 0});
  Prop(scene, "Rope", P::Capsule, {0, 1.1f, 3.9f}, {0.05f, 4.8f, 0.05f}, rope)
      .GetTransform()
      .SetEulerAngles({0, 0, 90});
  for (int i = 0; i < 3; ++i)
    Prop(scene, "Crate", P::RoundedBox, {-4.2f + 0.2f * i, 0.4f + 0.8f * (i == 2), 5.5f + 1.0f * (i == 1)},
         Vec3(0.8f), Color(0.85f, 0.6f, 0.32f, 1))
        .cornerRadius = 0.06f;
  Prop(scene, "Barrel", P::Cylinder, {4.0f, 0.5f, 4.5f}, {0.7f, 1.0f, 0.7f}, Color(0.25f, 0.5f, 0.85f, 1),
       0.5f);
  Prop(scene, "Barrel", P::Cylinder, {4.6f, 0.5f, 6.0f}, {0.7f, 1.0f, 0.7f}, Color(0.25f, 0.5f, 0.85f, 1),
       0.5f);
  Prop(scene, "Cone", P::Cone, {3.6f, 0.35f, 0.2f}, {0.5f, 0.7f, 0.5f}, Color(1.0f, 0.55f, 0.1f, 1));
  Prop(scene, "Cone", P::Cone, {-3.6f, 0.35f, 0.5f}, {0.5f, 0.7f, 0.5f}, Color(1.0f, 0.55f, 0.1f, 1));
  Prop(scene, "Stand", P::RoundedBox, {0, 1.5f, 24}, {16, 3, 3}, Color(0.6f, 0.5f, 0.75f, 1)).cornerRadius =
      0.4f;
  Prop(scene, "Tower", P::RoundedBox, {-12, 4, 34}, {4, 8, 4}, Color(0.9f, 0.75f, 0.6f, 1)).cornerRadius =
      0.5f;
  Prop(scene, "Tower", P::RoundedBox, {11, 3, 30}, {3, 6, 3}, Color(0.7f, 0.8f, 0.9f, 1)).cornerRadius = 0.5f;

  const char* states[] = {"Idle", "RightPunch1", "Idle", "Run", "Idle", "Idle", "Idle", "Idle"};
  for (int i = 0; i < 8; ++i) {
    fl::Skeleton& s = fl::BuildCharacter(scene, nullptr, i == 0 ? *fighter : *brute);
    const Vec3 place =
        i == 0 ? Vec3(0, 0.2f, 0.4f)
               : Vec3(i % 2 ? 0.35f : -0.35f, i == 1 ? 0.2f : 0.0f, 1.7f + 1.6f * static_cast<float>(i - 1));
    s.GetTransform().SetPosition(place);
    if (i > 0) s.GetTransform().SetEulerAngles({0, 180, 0});
    auto& animator = s.Owner().AddComponent<fl::Animator>();
    if (animator.LoadStates("Fighter")) animator.Play(states[i]);
  }

  fl::SceneObject& sparks = scene.CreateObject("Spark");
  sparks.GetTransform().SetPosition({0.0f, 1.4f, 1.1f});
  sparks.GetTransform().LookAt({0.0f, 2.0f, -3.0f});
  *spark = &sparks.AddComponent<fl::ParticleEffect>();
  (*spark)->LoadSettings("HeavyHitSpark");
  return true;
}

// `forceMultisample`: 4x multisampling even on a software rasteriser, which the game leaves off.
void DrawArena(benchmark::State& state, bool forceMultisample) {
  std::string error;
  const std::unique_ptr<fl::SdlBackend> backend = fl::bench::OffscreenWindow(&error, forceMultisample);
  if (!backend || !backend->Scene3D()) {
    state.SkipWithError(("no offscreen GL context: " + error).c_str());
    return;
  }
  // FISTLINE_BENCH_SHOT=file.png keeps a picture of the measured scene.
  if (const char* shot = std::getenv("FISTLINE_BENCH_SHOT")) backend->SetScreenshot(shot, 12);
  fl::Engine engine(*backend);
  engine.Pacing().targetFrameRate = 0;
  fl::ParticleEffect* spark = nullptr;
  bool built = false;
  engine.RegisterScene(0, "arena", [&](fl::Scene& scene) { built = BuildArena(scene, &spark); });
  engine.LoadScene(0);
  engine.RunFrame();
  if (!built) {
    state.SkipWithError("content/Bodies could not be read");
    return;
  }
  // A burst in flight and every fighter posed, as in the middle of a fight.
  spark->Play();
  for (int i = 0; i < 12; ++i) engine.RunFrame();
  glFinish();

  for (auto _ : state) {
    backend->Draw(engine);
    glFinish();  // the frame is done only when the rasteriser has finished it
  }
  const fl::Renderer3D::FrameStats& stats = backend->Scene3D()->LastFrame();
  state.counters["shapes"] = stats.shapes;
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["particles"] = stats.particles;
  state.counters["shadows"] = stats.shadows;
  state.SetLabel(backend->ContextDescription());
}

// As the game draws it (on a software rasteriser without multisampling).
void BM_RenderArenaFrame(benchmark::State& state) { DrawArena(state, false); }
BENCHMARK(BM_RenderArenaFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// With a 4x multisampled target wherever it runs: what multisampling would cost here.
void BM_RenderArenaFrameMultisampled(benchmark::State& state) { DrawArena(state, true); }
BENCHMARK(BM_RenderArenaFrameMultisampled)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace
