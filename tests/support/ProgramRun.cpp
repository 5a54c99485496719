/*
 * Builds one shell command, reads its pipe to the end and only then closes it, which yields the
 * exit status.
 */
#include "tests/support/ProgramRun.h"

#include <sys/wait.h>

#include <cstdio>

namespace fl::test {

const std::filesystem::path& ProgramPath() {
  static const std::filesystem::path path = std::filesystem::path(FL_BUILD_DIR) / "fistline";
  return path;
}

ProgramRun RunProgram(const std::string& env, const std::string& args) {
  return RunProgram(ProgramPath(), env, args);
}

ProgramRun RunProgram(const std::filesystem::path& program, const std::string& env, const std::string& args) {
  // Single quotes keep a path with spaces in one piece, while `env` and `args` stay bare so the
  // shell can split them.
  const std::string command = "env " + env + " '" + program.string() + "' " + args + " 2>&1 </dev/null";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace fl::test
