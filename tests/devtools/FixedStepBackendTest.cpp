// The fixed-step wrapper: every frame lasts one step of game and real time whatever the real
// backend measured, everything else reaches the real backend, and frames are not waited for.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "devtools/FixedStepBackend.h"
#include "platform/core/Engine.h"

namespace {

// A backend whose frames take uneven real times and that records what reaches it.
class UnevenBackend : public fl::Backend {
 public:
  // Cycles through times: the first call gives 0.031, the fourth 0.0169, the fifth 0.031 again.
  // The list must not be empty, since its size is the divisor.
  double BeginFrame() override {
    ++begun;
    return times[static_cast<size_t>(begun - 1) % times.size()];
  }
  // A requested press is handed over once and then cleared, so it shows as down for a single
  // polled frame.
  void PollInput(fl::InputFrame& frame) override {
    ++polled;
    frame.pointerDown = pressNext;
    pressNext = false;
  }
  fl::ScreenInfo Screen() const override { return screen; }
  bool QuitRequested() const override { return quit; }
  void Draw(fl::Engine&) override { ++drawn; }
  void EndFrame(const fl::FramePacing& pacing) override { pacings.push_back(pacing); }

  // These four add up to 0.5519 s, so 600 frames of them would last about 82.8 s. A measured time
  // leaking through the wrapper cannot pass for the expected 10 s.
  std::vector<double> times{0.031, 0.004, 0.5, 0.0169};
  int begun = 0, polled = 0, drawn = 0;
  bool pressNext = false;
  bool quit = false;
  fl::ScreenInfo screen;
  std::vector<fl::FramePacing> pacings;
};

TEST(FixedStepBackend, EveryFrameLastsOneStepOfGameAndRealTime) {
  UnevenBackend inner;
  fl::FixedStepBackend stepped(inner);
  fl::Engine engine(stepped);
  for (int i = 0; i < 600; ++i) engine.RunFrame();
  // The real backend's own frame still began every time, and was drawn.
  EXPECT_EQ(inner.begun, 600);
  EXPECT_EQ(inner.drawn, 600);
  EXPECT_FLOAT_EQ(engine.GetClock().RealFrameTime(), static_cast<float>(1.0 / 60.0));
  EXPECT_FLOAT_EQ(engine.GetClock().FrameTime(), static_cast<float>(1.0 / 60.0));
  // 600 frames of 1/60 s make 10 s. The tolerance is tight enough to catch a total that drifts
  // through single-precision sums.
  EXPECT_NEAR(engine.GetClock().RealTime(), 10.0, 1e-9);
  EXPECT_NEAR(engine.GetClock().Time(), 10.0, 1e-9);
}

TEST(FixedStepBackend, TheTimeScaleStillScalesGameTimeOnly) {
  UnevenBackend inner;
  fl::FixedStepBackend stepped(inner);
  fl::Engine engine(stepped);
  // Sixty steps make 1 s of real time; at half scale the game clock gets 0.5 s of it.
  engine.GetClock().SetTimeScale(0.5f);
  for (int i = 0; i < 60; ++i) engine.RunFrame();
  EXPECT_NEAR(engine.GetClock().RealTime(), 1.0, 1e-9);
  EXPECT_NEAR(engine.GetClock().Time(), 0.5, 1e-9);
}

TEST(FixedStepBackend, FramesAreNotPacedWhateverTheGameAsks) {
  UnevenBackend inner;
  fl::FixedStepBackend stepped(inner);
  fl::Engine engine(stepped);
  engine.Pacing().targetFrameRate = 60;
  engine.Pacing().verticalSync = true;
  engine.RunFrame();
  ASSERT_EQ(inner.pacings.size(), 1u);
  // Zero or any negative rate is accepted as "no target", so the test does not tie the wrapper to
  // one value.
  EXPECT_LE(inner.pacings[0].targetFrameRate, 0);
  EXPECT_FALSE(inner.pacings[0].verticalSync);
}

TEST(FixedStepBackend, InputScreenAndQuitComeFromTheRealBackend) {
  UnevenBackend inner;
  inner.screen.width = 450;
  inner.screen.height = 800;
  fl::FixedStepBackend stepped(inner);
  fl::Engine engine(stepped);
  // Set before the frame runs, because the poll inside RunFrame consumes it.
  inner.pressNext = true;
  engine.RunFrame();
  EXPECT_EQ(inner.polled, 1);
  EXPECT_TRUE(engine.GetInput().pointerDown);
  EXPECT_EQ(stepped.Screen().width, 450);
  EXPECT_EQ(stepped.Screen().height, 800);
  EXPECT_FALSE(stepped.QuitRequested());
  // Flipped after the wrapper was built and asked once, which shows that the answer is fetched
  // anew and not remembered.
  inner.quit = true;
  EXPECT_TRUE(stepped.QuitRequested());
}

TEST(FixedStepBackend, AStepThatIsNotAPositiveNumberFallsBackToOneSixtieth) {
  UnevenBackend inner;
  // NaN and infinity need their own cases: NaN fails every ordered comparison, so a check for step
  // <= 0 would let it by, and infinity is greater than zero.
  for (double step :
       {0.0, -0.02, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(step);
    EXPECT_DOUBLE_EQ(fl::FixedStepBackend(inner, step).Step(), 1.0 / 60.0);
  }
  // A valid step is kept as given, and BeginFrame returns it although the inner backend measures
  // 0.031 for its first frame.
  EXPECT_DOUBLE_EQ(fl::FixedStepBackend(inner, 0.01).BeginFrame(), 0.01);
}

}  // namespace
