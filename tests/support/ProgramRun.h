#pragma once
// Runs the built fistline program as a person would, for tests of the program itself.
#include <filesystem>
#include <string>

namespace fl::test {

// The fistline program of this build.
const std::filesystem::path& ProgramPath();

struct ProgramRun {
  int exitCode = -1;   // -1 when it could not be started or did not exit normally
  std::string output;  // stdout and stderr together
};

// Runs the program with `args` (a shell fragment) and `env` settings in front, e.g.
// "SDL_VIDEODRIVER=offscreen"; no input.
ProgramRun RunProgram(const std::string& env, const std::string& args);
// The same for another copy of the program (an installed or a moved one).
ProgramRun RunProgram(const std::filesystem::path& program, const std::string& env, const std::string& args);

}  // namespace fl::test
