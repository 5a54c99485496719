// A minute of the seeded autoplay drawn through SDL's offscreen driver: every fighter in view,
// standing, running, striking, falling or lying beaten on the floor, has its blob shadow on
// every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "combat/EnemyController.h"
#include "devtools/Autoplay.h"
#include "devtools/AutoplayBackend.h"
#include "devtools/FixedStepBackend.h"
#include "platform/audio/Audio.h"
#include "platform/backend/gl/Renderer3D.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/content/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "tests/support/GameSession.h"

namespace {

constexpr int kFrames = 3600;  // 60 s at 1/60 s a frame

// Counts gathered over the run and judged only after it ends. The shadowed counts are subsets of
// the frame counts beside them, so equality means no frame missed a shadow.
struct ShadowTally {
  int framesWithFighters = 0;
  int framesAllShadowed = 0;
  int framesWithALyingEnemy = 0;
  int lyingEnemyFramesShadowed = 0;
  // Stays at -1 until a frame misses a shadow; later misses leave it alone.
  int firstMissingFrame = -1;
  int missingCharacters = 0;  // in the first frame that missed one
};

}  // namespace

// The driver variable is set before the window is created, since SDL picks its video driver when
// video starts; the final 1 replaces a value already in the environment.
TEST(RenderShadowRun, EveryFighterHasItsShadowOnEveryFrameOfAMinuteOfPlay) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  fl::SdlOptions options;
  options.width = 225;
  options.height = 400;
  options.multisample = false;
  std::string error;
  std::unique_ptr<fl::SdlBackend> window;
  {
    fl::LogCapture quiet;
    window = fl::SdlBackend::Create(options, &error);
  }
  // Without a window or its 3D renderer there are no frame statistics to read, so the test is
  // skipped and does not fail.
  if (!window || !window->Scene3D()) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;

  fl::LogCapture log;
  // Seeded before the session starts, so that random choices made from start-up on repeat from run
  // to run.
  fl::Random::Seed(1);
  if (fl::Audio::ClipCount() == 0) fl::Audio::LoadSynthesisedClips();
  // The backends are stacked: the engine talks to the autoplay input, which wraps the fixed step,
  // which wraps the window. They are declared outside the session's block and so outlive the
  // engine that uses them.
  fl::FixedStepBackend fixedStep(*window);
  fl::AutoplayBackend input(fixedStep);
  ShadowTally tally;
  {
    fl::support::GameSession session("shadow-run");
    fl::Engine& engine = session.Start(input);
    // Placed in the persistent scene because the object is made before LoadScene and has to go on
    // playing after it. Its taps go back into the outermost backend, where the engine polls its
    // input.
    engine.PersistentScene()
        .CreateObject("Autoplay")
        .AddComponent<Autoplay>([&input](fl::Vec2 p) { input.Tap(p); }, 1.5, nullptr);
    engine.LoadScene(0);
    for (int frame = 0; frame < kFrames; ++frame) {
      engine.RunFrame();
      // Read after RunFrame, so the numbers describe the frame just drawn.
      const fl::Renderer3D::FrameStats& stats = window->Scene3D()->LastFrame();
      // Frames without a drawn scene or without characters are left out; they would otherwise
      // count as fully shadowed, 0 of 0.
      if (!stats.drewScene || stats.characters == 0) continue;
      ++tally.framesWithFighters;
      const bool all = stats.shadowed == stats.characters;
      tally.framesAllShadowed += all ? 1 : 0;
      if (!all && tally.firstMissingFrame < 0) {
        tally.firstMissingFrame = frame;
        tally.missingCharacters = stats.characters - stats.shadowed;
      }
      // A beaten enemy still in view: dead, its object on, down on the floor by now.
      bool lying = false;
      for (const EnemyController* enemy : engine.CurrentScene().FindComponents<EnemyController>())
        lying = lying || (enemy->IsDead() && enemy->Owner().ActiveInHierarchy());
      if (lying) {
        ++tally.framesWithALyingEnemy;
        tally.lyingEnemyFramesShadowed += all ? 1 : 0;
      }
    }
  }
  // The test for zero avoids a division by zero when no fighter came into view. With 2997 of 3000
  // frames shadowed, the share is 99.90.
  const double share =
      tally.framesWithFighters ? 100.0 * tally.framesAllShadowed / tally.framesWithFighters : 0.0;
  std::printf(
      "frames with fighters in view: %d, every fighter shadowed: %d (%.2f %%); "
      "with a beaten enemy in view: %d, shadowed: %d\n",
      tally.framesWithFighters, tally.framesAllShadowed, share, tally.framesWithALyingEnemy,
      tally.lyingEnemyFramesShadowed);
  // The two minimums keep the equality below from passing on an empty run: more than 1800 frames
  // must show fighters, and more than 60, one second's worth, a beaten enemy.
  EXPECT_GT(tally.framesWithFighters, kFrames / 2) << "the fight was not in view for most of the run";
  EXPECT_GT(tally.framesWithALyingEnemy, 60) << "no enemy was beaten and seen lying";
  EXPECT_EQ(tally.framesAllShadowed, tally.framesWithFighters)
      << "first frame without every shadow: " << tally.firstMissingFrame << " (" << tally.missingCharacters
      << " fighter(s) without one)";
}
