// The fistline program's command line, run as a person would run it: exit codes, messages
// and what lands in the data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/TempFolder.h"
#include "tests/support/ProgramRun.h"

namespace fl {
namespace {

using fl::test::ProgramRun;
using fl::test::RunProgram;
const std::filesystem::path& kProgram = fl::test::ProgramPath();

std::string ReadFile(const std::filesystem::path& path) {
  std::string text;
  if (FILE* f = std::fopen(path.string().c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
  }
  std::string DataDir() const { return " --data-dir '" + folder_.Path().string() + "'"; }
  test::TempFolder folder_;
};

TEST_F(CommandLineTest, UsageErrorsStopWithAClearMessage) {
  struct Case {
    const char* args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"--frames 3 --seconds 1", "excludes"},
      {"--frames 0", "--frames"},
      {"--frames -4", "--frames"},
      {"--seconds nan", "--seconds"},
      {"--seed -1", "--seed"},
      {"--window 450by800", "WIDTHxHEIGHT"},
      {"--window 99x800", "between 100 and 8192"},
      {"--window 450x8193", "between 100 and 8192"},
      {"--screenshot-frame 3", "requires --screenshot"},
      {"--screenshot out.png", "requires --screenshot-frame"},
      {"--headless --screenshot out.png --screenshot-frame 1", "--headless"},
      {"--frames 3 --screenshot out.png --screenshot-frame 4", "after the last frame"},
      {"--no-such-option", "--no-such-option"},
      {"--press 60", "FRAME:NAME"},
      {"--press '0:Start Button'", "FRAME:NAME"},
      {"--headless --balance --fixed-step", "--fixed-step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = RunProgram("", std::string(c.args) + DataDir());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--help"), std::string::npos) << run.output;
  }
  // Nothing ran, so no log was started.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "fistline.log"));
}

TEST_F(CommandLineTest, HelpListsEveryOption) {
  const ProgramRun run = RunProgram("", "--help");
  EXPECT_EQ(run.exitCode, 0);
  for (const char* option : {"--headless", "--autoplay", "--frames", "--seconds", "--seed", "--data-dir",
                             "--screenshot", "--screenshot-frame", "--window", "--fixed-step", "--press"})
    EXPECT_NE(run.output.find(option), std::string::npos) << option;
}

TEST_F(CommandLineTest, HeadlessRunsTheFramesAskedForAndLogsToTheDataFolder) {
  struct Case {
    const char* args;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"--headless --frames 120 --seed 42", "Stopped after 120 frames"},
      {"--headless --seconds 0.5", "Stopped after 30 frames"},  // 0.5 s of 1/60 s frames
      {"--headless --autoplay --frames 2", "Stopped after 2 frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = RunProgram("", std::string(c.args) + DataDir());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(ReadFile(folder_ / "fistline.log").find(c.logged), std::string::npos);
  }
  EXPECT_NE(ReadFile(folder_ / "fistline.log").find("Random seed 42"), std::string::npos);
}

TEST_F(CommandLineTest, AScriptedPressThatNeverHappensFailsTheRun) {
  ProgramRun run = RunProgram("", "--headless --frames 5 --press '1:No Such Control'" + DataDir());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("'No Such Control' from frame 1 did not happen"), std::string::npos)
      << run.output;
  // The menu's settings button is up within the run: pressed, and the run succeeds.
  run = RunProgram("", "--headless --frames 300 --press '1:Settings Button'" + DataDir());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Scripted press of 'Settings Button'"), std::string::npos) << run.output;
}

TEST_F(CommandLineTest, DataFolderThatCannotBeMadeStopsTheStart) {
  const std::filesystem::path blocker = folder_ / "file";
  std::fclose(std::fopen(blocker.string().c_str(), "wb"));
  const ProgramRun run =
      RunProgram("", "--headless --frames 1 --data-dir '" + (blocker / "data").string() + "'");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("data folder"), std::string::npos) << run.output;
}

TEST_F(CommandLineTest, WithoutADisplayTheWindowedStartSaysSoAndSuggestsHeadless) {
  // An unknown driver, and no window system at all (where SDL would fall back to a driver
  // that shows nothing).
  for (const char* env : {"SDL_VIDEODRIVER=no-such-driver",
                          "-u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR"}) {
    SCOPED_TRACE(env);
    const ProgramRun run = RunProgram(env, "--frames 5" + DataDir());
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("No display available"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--headless"), std::string::npos) << run.output;
  }
}

// Runs that draw through SDL's offscreen driver carry the render label.
class SdlCommandLineTest : public CommandLineTest {};

TEST_F(SdlCommandLineTest, OffscreenRunWritesTheScreenshotOrSaysItDidNot) {
  const auto shot = folder_ / "shot.png";
  ProgramRun run =
      RunProgram("SDL_VIDEODRIVER=offscreen", "--frames 6 --window 200x356 --screenshot '" + shot.string() +
                                                  "' --screenshot-frame 4" + DataDir());
  if (run.exitCode == 2) GTEST_SKIP() << "no offscreen GL context here: " << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_NE(run.output.find(shot.string()), std::string::npos) << run.output;

  // A run that ends before the frame fails instead of passing without the file.
  const auto late = folder_ / "late.png";
  run = RunProgram("SDL_VIDEODRIVER=offscreen", "--seconds 0.05 --screenshot '" + late.string() +
                                                    "' --screenshot-frame 100000" + DataDir());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("not written"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(late));
}

TEST_F(SdlCommandLineTest, FixedStepRunsGiveTheSameScreenshotEveryTime) {
  std::vector<std::string> images;
  for (int i = 0; i < 2; ++i) {
    const auto data = folder_ / ("data" + std::to_string(i));
    const auto shot = folder_ / ("shot" + std::to_string(i) + ".png");
    // --seconds counts game time with a fixed step: 2.5 s are 150 frames, the shot the last.
    const ProgramRun run =
        RunProgram("SDL_VIDEODRIVER=offscreen",
                   "--seed 3 --autoplay --fixed-step --seconds 2.5 --window 200x356 --screenshot '" +
                       shot.string() + "' --screenshot-frame 150 --data-dir '" + data.string() + "'");
    if (run.exitCode == 2) GTEST_SKIP() << "no offscreen GL context here: " << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(ReadFile(data / "fistline.log").find("Stopped after 150 frames"), std::string::npos);
    images.push_back(ReadFile(shot));
    ASSERT_FALSE(images.back().empty());
  }
  EXPECT_TRUE(images[0] == images[1]) << "the two runs drew different frames";
}

}  // namespace
}  // namespace fl
