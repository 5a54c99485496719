/*
 * Starts the fistline program from the folder of the running benchmark as a child process with its
 * output discarded, and returns the process id, which the caller needs to wait for it.
 */
#include "bench/BenchProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace fl::bench {

std::filesystem::path ProgramPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the bare name is looked up in the working directory, as
  // posix_spawn does not search PATH.
  return ec ? std::filesystem::path("fistline") : self.parent_path() / "fistline";
}

pid_t SpawnProgram(const std::vector<std::string>& args, bool offscreen) {
  std::vector<std::string> all{ProgramPath().string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into the strings of all, which must not change until the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string driver = "SDL_VIDEODRIVER=offscreen";
  std::vector<char*> env;
  // An inherited driver setting is dropped so that the variable does not appear twice.
  for (char** e = environ; *e; ++e)
    if (!offscreen || std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0) env.push_back(*e);
  if (offscreen) env.push_back(driver.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly; callers see -1 instead.
  return spawned == 0 ? pid : -1;
}

}  // namespace fl::bench
