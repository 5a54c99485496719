#pragma once
// The options of the fistline program and the reading of its command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devtools/ScriptedPresses.h"

namespace fl {

struct CommandLine {
  bool headless = false;
  bool verbose = false;  // information lines on stderr too
  bool autoplay = false;
  double tapRate = 3.0;  // autoplay taps per second during a level
  long long frames = 0;  // 0: not given
  double seconds = 0.0;  // 0: not given
  std::optional<std::uint64_t> seed;
  std::string dataDir;     // empty: the default data folder
  std::string screenshot;  // empty: no screenshot
  long long screenshotFrame = 0;
  int windowWidth = 450;
  int windowHeight = 800;
  bool windowGiven = false;  // --window was given (headless then uses it as the screen size)
  std::string demo;          // empty: the game; else the demo scene of that name
  bool tapRateGiven = false;
  bool balance = false;  // play levels at several tap rates and write the balance report
  int levels = 0;        // levels to play; 0: not given
  std::string report = "balance-report.html";
  bool development = false;  // --dev: a development build whatever the settings asset says
  bool fixedStep = false;    // every frame lasts exactly 1/60 s of game and real time, unpaced
  bool noPhysics = false;    // development: ragdolls copy the animation
  std::string tracePose;     // development: the pose trace's file; empty: none
  std::vector<ScriptedPresses::Press> presses;  // development: controls to press at given frames
  std::string recordAudio;  // development: the mix as a WAV (and FILE.jsonl of sounds); empty: none

  static constexpr double kMaxTapRate = 30.0;  // a tap takes two frames at 60 fps
  static constexpr int kMinWindowSide = 100;
  static constexpr int kMaxWindowSide = 8192;

  // Reads "WxH" with both sides in 100..8192; on failure says why.
  static bool ParseWindowSize(const std::string& text, int* width, int* height, std::string* error);

  // Reads the arguments. Returns nothing when the program should stop at once: `exitCode`
  // is then 0 (after --help) or 1 (a usage error, already printed on stderr).
  static std::optional<CommandLine> Parse(int argc, char** argv, int* exitCode);
};

}  // namespace fl
