// The fistline program's command line, run as a person would run it: exit codes, messages
// and what lands in the data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/content/Storage.h"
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
      {"--headless --balance --record-audio x.wav", "--record-audio"},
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
  for (const char* option :
       {"--headless", "--autoplay", "--frames", "--seconds", "--seed", "--data-dir", "--screenshot",
        "--screenshot-frame", "--window", "--fixed-step", "--press", "--record-audio", "--dev", "--version"})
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

// Two seconds headless make two seconds of 16-bit stereo at the mixer's rate, and the sounds
// of the run (the menu's music at least) are listed beside it.
TEST_F(CommandLineTest, RecordAudioWritesTheRunsSoundAndItsSounds) {
  const std::string wav = (folder_ / "run.wav").string();
  const ProgramRun run =
      RunProgram("", "--headless --seconds 2 --seed 3 --record-audio '" + wav + "'" + DataDir());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(std::filesystem::file_size(wav), 44u + 4u * 2u * 48000u);
  const std::string lines = ReadFile(wav + ".jsonl");
  EXPECT_NE(lines.find(R"("kind":"music","clip":"menu")"), std::string::npos) << lines;
  EXPECT_NE(lines.find(R"("kind":"summary")"), std::string::npos) << lines;
  const ProgramRun bad = RunProgram(
      "", "--headless --frames 2 --record-audio '" + (folder_ / "no" / "run.wav").string() + "'" + DataDir());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find("run.wav"), std::string::npos) << bad.output;
}

TEST_F(CommandLineTest, AScriptedPressThatNeverHappensFailsTheRun) {
  ProgramRun run = RunProgram("", "--headless --frames 5 --press '1:No Such Control'" + DataDir());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("'No Such Control' from frame 1 did not happen"), std::string::npos)
      << run.output;
  // The menu's settings button is up within the run: pressed, and the run succeeds.
  run = RunProgram("", "--headless --verbose --frames 300 --press '1:Settings Button'" + DataDir());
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
TEST_F(CommandLineTest, StderrShowsInformationOnlyWhenVerboseAndTheFileKeepsEverything) {
  ProgramRun quiet = RunProgram("", "--headless --frames 30" + DataDir());
  EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
  EXPECT_EQ(quiet.output.find("[info]"), std::string::npos) << quiet.output;
  ProgramRun verbose = RunProgram("", "--headless --verbose --frames 30" + DataDir());
  EXPECT_EQ(verbose.exitCode, 0) << verbose.output;
  EXPECT_NE(verbose.output.find("[info] Random seed"), std::string::npos) << verbose.output;
  auto log = fl::Storage::ReadText(folder_.Path() / "fistline.log");
  ASSERT_TRUE(log);
  // Both runs' information lines are in the file, each line stamped with the time.
  std::size_t seeds = 0;
  for (std::size_t at = log->find("[info] Random seed"); at != std::string::npos;
       at = log->find("[info] Random seed", at + 1))
    ++seeds;
  EXPECT_EQ(seeds, 2u) << *log;
  EXPECT_TRUE(std::regex_search(
      *log, std::regex("(^|\n)\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\[info\\] ")))
      << *log;
}

class SdlCommandLineTest : public CommandLineTest {};

TEST_F(SdlCommandLineTest, OffscreenRunWritesTheScreenshotOrSaysItDidNot) {
  const auto shot = folder_ / "shot.png";
  ProgramRun run =
      RunProgram("SDL_VIDEODRIVER=offscreen", "--verbose --frames 6 --window 200x356 --screenshot '" +
                                                  shot.string() + "' --screenshot-frame 4" + DataDir());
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

  // A file that cannot take the picture (writes to it fail) is reported, never "written".
  for (const char* target : {"/proc/version", "/no/such/folder/shot.png"}) {
    run = RunProgram("SDL_VIDEODRIVER=offscreen", std::string("--frames 6 --window 200x356 --screenshot '") +
                                                      target + "' --screenshot-frame 4" + DataDir());
    EXPECT_EQ(run.exitCode, 1) << target << ": " << run.output;
    EXPECT_NE(run.output.find("Screenshot not written"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(") written to"), std::string::npos) << run.output;
  }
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

TEST_F(CommandLineTest, VersionIsThePrograms) {
  const ProgramRun run = RunProgram("", "--version");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.output.rfind("fistline ", 0), 0u) << run.output;
  // Three dotted numbers.
  int major = -1, minor = -1, patch = -1;
  EXPECT_EQ(std::sscanf(run.output.c_str(), "fistline %d.%d.%d", &major, &minor, &patch), 3) << run.output;
}

// An installed copy, moved to another prefix after installing, plays from its own files: none
// of the build folder's or the source tree's paths are in it.
TEST_F(CommandLineTest, AnInstalledCopyPlaysFromItsOwnPrefix) {
  const std::filesystem::path installed = folder_ / "installed", moved = folder_ / "moved";
  const std::string install = "cmake --install '" + std::string(FL_BUILD_DIR) + "' --prefix '" +
                              installed.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  std::filesystem::rename(installed, moved);
  const std::filesystem::path program = moved / "bin" / "fistline";
  for (const char* file : {"share/fistline/content/SettingsData.json", "share/fistline/fonts/ui.ttf",
                           "share/applications/org.fistline.Fistline.desktop",
                           "share/metainfo/org.fistline.Fistline.metainfo.xml",
                           "share/icons/hicolor/256x256/apps/org.fistline.Fistline.png",
                           "share/licenses/fistline/LICENSE", "lib/fistline/fistline-window.so"})
    EXPECT_TRUE(std::filesystem::is_regular_file(moved / file)) << file;
  EXPECT_EQ(ReadFile(moved / "lib/fistline/fistline-window.so").find(".debug_info"), std::string::npos)
      << "the installed window module keeps its debug info";
  const std::string binary = ReadFile(program);
  ASSERT_FALSE(binary.empty());
  EXPECT_EQ(binary.find(FL_BUILD_DIR), std::string::npos) << "the build folder's path is compiled in";
  EXPECT_EQ(binary.find(".debug_info"), std::string::npos) << "the installed program keeps its debug info";

  const ProgramRun run =
      RunProgram(program, "-u FISTLINE_CONTENT", "--headless --autoplay --seconds 120 --seed 1" + DataDir());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(" won, 0 lost"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(" 0 won"), std::string::npos) << run.output;

  // Its window opens too, with the window module from the same prefix.
  const std::filesystem::path shot = folder_ / "installed.png";
  const ProgramRun windowed =
      // The GL driver behind the offscreen context keeps allocations past exit, so a sanitizer
      // build checks leaks elsewhere.
      RunProgram(
          program,
          "-u FISTLINE_CONTENT SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0",
          "--fixed-step --frames 20 --window 200x356 --screenshot '" + shot.string() +
              "' --screenshot-frame 20 --data-dir '" + (folder_ / "windowed").string() + "'");
  if (windowed.output.find("No display available") != std::string::npos)
    GTEST_SKIP() << "no offscreen GL context here";
  EXPECT_EQ(windowed.exitCode, 0) << windowed.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(shot));
}

// What a running program has mapped: its libraries and modules, one line of /proc/PID/maps each.
std::string MappedFiles(pid_t pid) { return ReadFile("/proc/" + std::to_string(pid) + "/maps"); }

// A headless run loads neither the window module nor SDL; a windowed run loads both, once it
// opens its window.
TEST_F(CommandLineTest, OnlyAWindowedRunLoadsTheWindowModuleAndSdl) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool window;
  };
  const std::vector<Case> cases = {
      {"headless", {"--headless"}, false},
      {"windowed", {"--window", "200x356"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path data = folder_ / c.name;
    std::vector<std::string> args = {kProgram.string(), "--data-dir", data.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Leaks are checked elsewhere in a sanitizer build: the GL driver keeps allocations past exit.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "ASAN_OPTIONS=detect_leaks=0", "HOME=" + folder_.Path().string()};
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Scene 1 is up once the log says so; the window and its module came before it.
    bool ready = false;
    for (int i = 0; i < 400 && !ready; ++i) {
      ready = ReadFile(data / "fistline.log").find("Game scene ready") != std::string::npos;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string maps = MappedFiles(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (c.window && ReadFile(data / "fistline.log").find("No display available") != std::string::npos)
      GTEST_SKIP() << "no offscreen GL context here";
    ASSERT_TRUE(ready) << ReadFile(data / "fistline.log");
    EXPECT_EQ(maps.find("fistline-window.so") != std::string::npos, c.window) << maps;
    EXPECT_EQ(maps.find("libSDL2") != std::string::npos, c.window) << maps;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// A program whose window module is missing or is not one says so and stops; headless it
// plays as ever.
TEST_F(CommandLineTest, AWindowedRunWithoutAUsableWindowModuleSaysWhyAndFails) {
  struct Case {
    const char* name;
    const char* module;  // what lies beside the program as its module (nullptr: nothing)
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing", nullptr, "is not installed beside the program"},
      {"not a module", "not a shared object", "cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path lone = folder_ / c.name;
    std::filesystem::create_directories(lone);
    std::filesystem::copy_file(kProgram, lone / "fistline");
    if (c.module) {
      FILE* f = std::fopen((lone / "fistline-window.so").c_str(), "w");
      ASSERT_TRUE(f);
      std::fputs(c.module, f);
      std::fclose(f);
    }
    const std::string content = "FISTLINE_CONTENT='" + std::string(FL_BUILD_DIR) + "/content'";
    const ProgramRun windowed =
        RunProgram(lone / "fistline", "SDL_VIDEODRIVER=offscreen " + content, "--frames 5" + DataDir());
    EXPECT_EQ(windowed.exitCode, 2) << windowed.output;
    EXPECT_NE(windowed.output.find("cannot open its window"), std::string::npos) << windowed.output;
    EXPECT_NE(windowed.output.find(c.message), std::string::npos) << windowed.output;
    const ProgramRun headless = RunProgram(lone / "fistline", content, "--headless --frames 5" + DataDir());
    EXPECT_EQ(headless.exitCode, 0) << headless.output;
  }
}

TEST_F(CommandLineTest, AProgramWithoutItsContentSaysWhereItLookedAndFails) {
  const std::filesystem::path lone = folder_ / "lone";
  std::filesystem::create_directories(lone);
  std::filesystem::copy_file(kProgram, lone / "fistline");
  std::filesystem::permissions(lone / "fistline", std::filesystem::perms::owner_all);
  for (const std::string& env :
       {std::string("-u FISTLINE_CONTENT"), "FISTLINE_CONTENT='" + (folder_ / "nowhere").string() + "'"}) {
    SCOPED_TRACE(env);
    const ProgramRun run = RunProgram(lone / "fistline", env, "--headless --frames 200" + DataDir());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("content was not found"), std::string::npos) << run.output;
  }
}

// The settings go to the configuration folder and the log and analytics to the state folder;
// files an earlier version left beside the save move there once, and a file already there
// is kept. With --data-dir everything stays in that one folder.
TEST_F(CommandLineTest, FilesLiveInTheirOwnFoldersAndOldOnesMoveThereOnce) {
  const std::filesystem::path data = folder_ / "data" / "fistline", config = folder_ / "config" / "fistline",
                              state = folder_ / "state" / "fistline";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(state);
  auto write = [](const std::filesystem::path& path, const char* text) {
    FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs(text, f);
    std::fclose(f);
  };
  write(data / "settings.json", "{\"haptics\": false}\n");
  write(data / "analytics.jsonl", "{\"old\": 1}\n");
  write(data / "fistline.log", "old log\n");
  write(state / "fistline.log", "newer log\n");
  const std::string env = "HOME='" + (folder_ / "home").string() + "' XDG_DATA_HOME='" +
                          (folder_ / "data").string() + "' XDG_CONFIG_HOME='" +
                          (folder_ / "config").string() + "' XDG_STATE_HOME='" +
                          (folder_ / "state").string() + "'";
  const ProgramRun run = RunProgram(env, "--headless --frames 5");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(config / "settings.json"), "{\"haptics\": false}\n");
  EXPECT_FALSE(std::filesystem::exists(data / "settings.json"));
  EXPECT_EQ(ReadFile(state / "analytics.jsonl").rfind("{\"old\": 1}\n", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(data / "analytics.jsonl"));
  // The state folder had a log of its own: it is kept and goes on; the old one stays put.
  EXPECT_EQ(ReadFile(state / "fistline.log").rfind("newer log\n", 0), 0u);
  EXPECT_NE(ReadFile(state / "fistline.log").find("Stopped after 5 frames"), std::string::npos);
  EXPECT_EQ(ReadFile(data / "fistline.log"), "old log\n");

  // One folder given: the log is there, and nothing went to the other folders.
  const std::filesystem::path one = folder_ / "one";
  ASSERT_EQ(RunProgram(env, "--headless --frames 5 --data-dir '" + one.string() + "'").exitCode, 0);
  EXPECT_NE(ReadFile(one / "fistline.log").find("Stopped after 5 frames"), std::string::npos);
  EXPECT_EQ(ReadFile(state / "fistline.log").find("Stopped after 5 frames"),
            ReadFile(state / "fistline.log").rfind("Stopped after 5 frames"));
}

}  // namespace
}  // namespace fl
