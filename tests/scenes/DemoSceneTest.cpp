// The presentation demo stepped headless: what it holds, the fighter's states in turn, the
// bursts at its fists and the strike sounds; and the program's --demo option.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "platform/anim/Animator.h"
#include "platform/anim/Skeleton.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SceneLighting.h"
#include "platform/render/Shape.h"
#include "platform/render/SkyMaterial.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"
#include "scenes/DemoFighterCycle.h"
#include "scenes/DemoScene.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/GameHarness.h"
#include "tests/support/ProgramRun.h"

namespace fl {
namespace {

// Most tests here share one fixture: SetUp builds the demo scene in a headless harness and steps
// it once, so a test starts with one frame already run. Each test then advances frame by frame and
// reads the results from the DemoFighterCycle component, the fighter's animator, the audio
// recorder and the captured logs. Audio is reached through static calls and outlives a harness, so
// it is reset before and after each test. The program tests at the end build no scene themselves:
// they launch the executable with its own data folder and judge it by exit code, output and the
// files it leaves.
constexpr int kDemoIndex = 0;

// The demo as the program shows it, headless, with the synthesised clips and a recorder.
class SceneDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Audio::Reset();
    // Read here, so a derived fixture must change the flag before it calls this SetUp.
    if (loadClips_) {
      ASSERT_TRUE(Audio::LoadSynthesisedClips());
    }
    test::GameHarness::Options options;
    // The harness would otherwise load its own first scene; the demo is registered and loaded by
    // hand below instead.
    options.loadFirstScene = false;
    harness_ = std::make_unique<test::GameHarness>(options);
    harness_->Engine().RegisterScene(kDemoIndex, "Demo", [](Scene& scene) { BuildDemoScene(scene); });
    harness_->Engine().LoadScene(kDemoIndex);
    harness_->RunFrames(1);
  }
  void TearDown() override {
    // The harness goes first, so the scene and its components are gone before the audio state they
    // play through is reset.
    harness_.reset();
    Audio::Reset();
  }

  Scene& DemoScene() { return harness_->CurrentScene(); }
  DemoFighterCycle& Cycle() {
    auto* cycle = DemoScene().FindComponent<DemoFighterCycle>();
    EXPECT_NE(cycle, nullptr);
    return *cycle;
  }
  Animator& FighterAnimator() { return *Cycle().animator; }
  RecordingAudioOutput& Recorder() { return *Audio::Recorder(); }

  // The states the fighter was in, one entry per change, over `frames` frames.
  std::vector<std::string> StatesOver(int frames) {
    // The list opens with the present state, so it is never empty and back() is valid from the
    // first frame on. States are sampled once after each frame; one entered and left within a
    // single frame would not show.
    std::vector<std::string> seen = {FighterAnimator().CurrentStateName()};
    for (int i = 0; i < frames; ++i) {
      harness_->RunFrames(1);
      const std::string& now = FighterAnimator().CurrentStateName();
      if (now != seen.back()) seen.push_back(now);
    }
    return seen;
  }
  // Frames at 60 to the second, rounded to the nearest: 3.5 s gives 210. The added half keeps a
  // product such as 209.9999 from being cut to 209.
  int Frames(double seconds) const { return static_cast<int>(seconds * 60.0 + 0.5); }
  // Seconds from the start until the cycle comes round to its second state again.
  double OnePass() {
    // The first switch leads to the second state, and each later one comes stateSeconds after the
    // last. With N states, N further switches lead back to that second state, hence firstSwitch
    // plus N times stateSeconds.
    return Cycle().firstSwitch + Cycle().stateSeconds * static_cast<double>(Cycle().states.size());
  }

  // Whether SetUp loads the synthesised clips; strikes have nothing to play without them.
  bool loadClips_ = true;
  std::unique_ptr<test::GameHarness> harness_;
};

TEST_F(SceneDemoTest, HoldsEverythingThePresentationShows) {
  Scene& scene = DemoScene();
  ASSERT_EQ(scene.BuildIndex(), kDemoIndex);
  ASSERT_NE(Camera::Main(), nullptr);
  EXPECT_NE(scene.Find("Ground"), nullptr);
  const SkyMaterial* sky = SkyMaterial::Find(harness_->Engine());
  ASSERT_NE(sky, nullptr);
  EXPECT_NE(sky->top, sky->horizon) << "a gradient";
  const SceneLighting* lighting = SceneLighting::Find(harness_->Engine());
  ASSERT_NE(lighting, nullptr);
  EXPECT_LT(lighting->fogStart, lighting->fogEnd);
  EXPECT_LT(lighting->fogEnd, Camera::Main()->FarPlane()) << "the fog closes before the far plane";

  Skeleton* skeleton = scene.FindComponent<Skeleton>();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->Owner().Name(), "Fighter");
  EXPECT_GT(skeleton->Owner().GetComponentsInChildren<Shape>().size(), 10u) << "a segmented body";
  EXPECT_EQ(FighterAnimator().GetSkeleton(), skeleton);
  EXPECT_EQ(FighterAnimator().CurrentStateName(), "Idle");
  ASSERT_NE(Cycle().rightFistBurst, nullptr);
  ASSERT_NE(Cycle().leftFistBurst, nullptr);
  EXPECT_NE(Cycle().voice, nullptr);

  ASSERT_NE(scene.FindComponent<Canvas>(), nullptr);
  std::set<int> sizes;
  const Text* caption = nullptr;
  for (const Text* text : scene.FindComponents<Text>()) {
    sizes.insert(text->FontSize());
    // Only a text carrying both effects counts as the caption; if several do, the last one found
    // is checked.
    if (text->Owner().GetComponent<TextOutline>() && text->Owner().GetComponent<TextShadow>()) caption = text;
  }
  EXPECT_GE(sizes.size(), 2u) << "texts in two sizes";
  ASSERT_NE(caption, nullptr) << "a caption with outline and shadow";
  EXPECT_FALSE(caption->String().empty());

  // Each flag gathers over all images, so the four features may sit on different ones.
  bool radial = false, horizontal = false, coin = false, panelWithText = false;
  for (const Image* image : scene.FindComponents<Image>()) {
    radial |= image->Fill() == Image::FillMethod::Radial360;
    horizontal |= image->Fill() == Image::FillMethod::Horizontal;
    coin |= image->Sprite() == "coin";
    if (image->Hint() == Image::ShapeHint::RoundedRectangle &&
        image->Owner().GetComponentsInChildren<Text>().size() >= 2)
      panelWithText = true;
  }
  EXPECT_TRUE(radial);
  EXPECT_TRUE(horizontal);
  EXPECT_TRUE(coin);
  EXPECT_TRUE(panelWithText) << "a rounded panel holding texts";
}

TEST_F(SceneDemoTest, FighterPlaysItsStatesInTurnAndStartsOver) {
  const std::vector<std::string>& order = Cycle().states;
  // The extra 0.3 s carries the run past the switch that falls exactly at OnePass, so rounding to
  // whole frames cannot lose it.
  std::vector<std::string> seen = StatesOver(Frames(OnePass() + 0.3));

  // Strikes return to idle by themselves between the switches; leave those returns out.
  std::vector<std::string> chosen;
  for (size_t i = 0; i < seen.size(); ++i) {
    // An Idle counts as a return when the state before it has a returnTo. The test looks only at
    // that previous state, so the Idle that opens the second pass is kept only if it follows a
    // state without one. The i > 0 check keeps the opening Idle and guards the look back.
    const bool strikeReturn = seen[i] == "Idle" && i > 0 && FighterAnimator().FindState(seen[i - 1]) &&
                              !FighterAnimator().FindState(seen[i - 1])->returnTo.empty();
    if (!strikeReturn) chosen.push_back(seen[i]);
  }
  std::vector<std::string> expected = order;
  expected.push_back(order[0]);
  expected.push_back(order[1]);
  EXPECT_EQ(chosen, expected);
  // N - 1 switches reach the last state, one more returns to the first and another to the second:
  // N + 1 in all.
  EXPECT_EQ(Cycle().Switches(), static_cast<int>(order.size()) + 1);
  for (const std::string& state : order) EXPECT_TRUE(FighterAnimator().HasState(state)) << state;
}

TEST_F(SceneDemoTest, BurstsComeEverySecondAtAFist) {
  ParticleEffect* right = Cycle().rightFistBurst;
  ParticleEffect* left = Cycle().leftFistBurst;
  EXPECT_EQ(right->AliveCount() + left->AliveCount(), 0);

  std::vector<int> burstFrames;
  int bursts = Cycle().Bursts();
  // Counting starts at 2 because SetUp has already run frame 1, so the recorded numbers are frames
  // since the scene was loaded.
  for (int frame = 2; frame <= Frames(3.5); ++frame) {
    harness_->RunFrames(1);
    if (Cycle().Bursts() == bursts) continue;
    bursts = Cycle().Bursts();
    burstFrames.push_back(frame);
    // The new burst is alive, at the fist whose turn it was.
    ParticleEffect* effect = bursts % 2 == 1 ? right : left;
    ASSERT_GT(effect->AliveCount(), 0) << "burst " << bursts;
    // Compared in the very frame of the burst, before the sparks have flown far or the fist has
    // moved on from where they started.
    const Vec3 fist = effect->GetTransform().Position();
    for (const Particle& p : effect->LiveParticles())
      EXPECT_LT(glm::length(p.position - fist), 0.5f) << "burst " << bursts;
  }
  // Up to 3.5 s there is room for three bursts a second apart. The tolerance of one frame below
  // allows for a second not ending exactly on a frame.
  ASSERT_EQ(burstFrames.size(), 3u);
  EXPECT_NEAR(burstFrames[1] - burstFrames[0], 60, 1);
  EXPECT_NEAR(burstFrames[2] - burstFrames[1], 60, 1);
  EXPECT_EQ(harness_->Logs().Count(LogLevel::Error), 0);
}

TEST_F(SceneDemoTest, EveryStrikePlaysOneSynthesisedSound) {
  // Drops whatever was recorded during the frame run by SetUp, so that only this pass is counted.
  Recorder().Clear();
  // Up to just before the second pass begins.
  harness_->RunFrames(Frames(OnePass() - 0.1));

  std::vector<std::string> clips;
  for (const PlayedSound& sound : Recorder().Played()) {
    EXPECT_TRUE(sound.oneShot);
    clips.push_back(sound.clip);
  }
  // Two punches and two kicks in one pass, each with its own kind of sound.
  EXPECT_EQ(clips, (std::vector<std::string>{"punch1", "punch2", "kick1", "kick2"}));
  EXPECT_EQ(Cycle().Strikes(), 4);
  EXPECT_EQ(harness_->Logs().Count(LogLevel::Error), 0);
  EXPECT_EQ(harness_->Logs().Count(LogLevel::Warning), 0);
}

class SceneDemoWithoutClipsTest : public SceneDemoTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which reads the flag while preparing the audio.
    loadClips_ = false;
    SceneDemoTest::SetUp();
  }
};

TEST_F(SceneDemoWithoutClipsTest, StrikesStaySilentWithOneWarning) {
  harness_->RunFrames(Frames(6.0));
  EXPECT_GE(Cycle().Strikes(), 2);
  EXPECT_TRUE(Recorder().Played().empty());
  // At least two strikes have found no clip by now, yet one warning is allowed in total: a missing
  // sound must not log again at each strike.
  EXPECT_EQ(harness_->Logs().Count(LogLevel::Warning), 1);
  EXPECT_TRUE(harness_->Logs().Contains("punch1"));
  EXPECT_EQ(harness_->Logs().Count(LogLevel::Error), 0);
}

// --- the program ---

using fl::test::ProgramRun;
using fl::test::RunProgram;
const std::filesystem::path& kProgram = fl::test::ProgramPath();

class SceneDemoProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
  }
  // Starts with a space so that it can be appended straight to other options, and quotes the path
  // so that spaces in it do not split the argument. The folder belongs to one test, so save files
  // never carry over.
  std::string DataDir() const { return " --data-dir '" + folder_.Path().string() + "'"; }
  test::TempFolder folder_;
};

TEST_F(SceneDemoProgramTest, RunsTheDemoHeadlessInsteadOfTheGame) {
  const ProgramRun run = RunProgram("", "--headless --verbose --demo presentation --frames 150" + DataDir());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("'presentation' demo"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  // The game's start-up never ran: it would have written a save record.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "save.data"));
}

TEST_F(SceneDemoProgramTest, UnknownDemoIsAUsageError) {
  // A name must match exactly: a different case and an empty name are refused just like an unknown
  // one.
  for (const char* name : {"nosuch", "Presentation", "''"}) {
    SCOPED_TRACE(name);
    const ProgramRun run = RunProgram("", std::string("--headless --frames 5 --demo ") + name + DataDir());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the demos are: presentation"), std::string::npos) << run.output;
  }
}

// The demo drawn through SDL's offscreen driver to a PNG.
class SdlDemoProgramTest : public SceneDemoProgramTest {};

TEST_F(SdlDemoProgramTest, OffscreenScreenshotOfTheDemo) {
  const auto shot = folder_ / "demo.png";
  const ProgramRun run = RunProgram("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
                                    "--demo presentation --frames 60 --screenshot '" + shot.string() +
                                        "' --screenshot-frame 59" + DataDir());
  // Exit code 2 is taken to mean that no GL context could be opened, which skips the test; any
  // other non-zero code fails it.
  if (run.exitCode == 2) GTEST_SKIP() << "no offscreen GL context here: " << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  int width = 0, height = 0, channels = 0;
  // The final 4 makes stb_image deliver four bytes a pixel whatever the file holds, which the
  // indexing in mean relies on; channels receives the file's own count and is not used.
  unsigned char* data = stbi_load(shot.string().c_str(), &width, &height, &channels, 4);
  ASSERT_NE(data, nullptr) << run.output;
  EXPECT_EQ(width, 450);
  EXPECT_EQ(height, 800);
  // Mean colour over a row span; a few sparks in it do not change the picture.
  auto mean = [&](int y, int x0, int x1) {
    Color sum(0.0f);
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += data[(static_cast<size_t>(y) * width + x) * 4 + c] / 255.0f;
    return sum / static_cast<float>(x1 - x0);
  };
  // The size checks above do not end the test, so this guard keeps the fixed rows and columns
  // below inside the image.
  if (width == 450 && height == 800) {
    // The sky: blue at the top, paler towards the horizon.
    const Color top = mean(2, 0, width);
    const Color low = mean(260, 0, 100);
    EXPECT_GT(top.b, top.r + 0.15f);
    EXPECT_GT(low.r + low.g + low.b, top.r + top.g + top.b + 0.2f);
    // The panel at the bottom is dark.
    const Color panel = mean(690, 26, 40);
    // The sum of three channels from 0 to 1, so the limit means an average below 0.3.
    EXPECT_LT(panel.r + panel.g + panel.b, 0.9f);
  }
  // Only after the last call of mean, which reads these pixels.
  stbi_image_free(data);
}

}  // namespace
}  // namespace fl
