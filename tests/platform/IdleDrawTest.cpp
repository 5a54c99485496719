// While the pacing is idle (the game paused) a frame is drawn only after a change, and the
// backend is told it may wait for input in between.
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"

namespace fl {
namespace {

// Counts the frames the engine hands to the backend to draw, and the waits it allows.
class CountingBackend : public HeadlessBackend {
 public:
  void Draw(Engine& engine) override {
    if (engine.DrawWanted()) ++drawn;
  }
  void EndFrame(const FramePacing& pacing) override {
    if (pacing.waitForInput) ++waits;
  }
  int drawn = 0;
  int waits = 0;
};

TEST(IdleDrawTest, AnIdleEngineDrawsOnlyAfterAChangeAndLetsTheBackendWait) {
  CountingBackend backend;
  Engine engine(backend);
  engine.RunFrame();
  for (int i = 0; i < 10; ++i) engine.RunFrame();
  EXPECT_EQ(backend.drawn, 11) << "not idle: every frame is drawn";
  EXPECT_EQ(backend.waits, 0);

  engine.Pacing().idle = true;
  engine.RequestRedraw();  // what the pause does as it begins
  backend.drawn = backend.waits = 0;
  for (int i = 0; i < 100; ++i) engine.RunFrame();
  // The change is drawn for a while so that what it set moving settles, then nothing.
  EXPECT_GT(backend.drawn, 0);
  EXPECT_LE(backend.drawn, 30);
  EXPECT_EQ(backend.waits, 100 - backend.drawn);

  // A press, a key and a new screen size are changes; a frame without one is not.
  for (auto change : {+[](HeadlessBackend& b) {
                        b.Tap({10.0f, 10.0f});
                      },
                      +[](HeadlessBackend& b) { b.PressKey(Key::Escape); },
                      +[](HeadlessBackend& b) { b.SetScreenSize(800, 600); }}) {
    backend.drawn = backend.waits = 0;
    change(backend);
    engine.RunFrame();
    EXPECT_EQ(backend.drawn, 1);
    for (int i = 0; i < 100; ++i) engine.RunFrame();
    EXPECT_LE(backend.drawn, 32);
    EXPECT_GE(backend.waits, 68);
  }

  engine.Pacing().idle = false;
  backend.drawn = 0;
  for (int i = 0; i < 5; ++i) engine.RunFrame();
  EXPECT_EQ(backend.drawn, 5);
}

}  // namespace
}  // namespace fl
