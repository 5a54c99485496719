#pragma once
// The fistline program as a child of a benchmark.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fl::bench {

// The program built next to this benchmark.
std::filesystem::path ProgramPath();

// Starts the program with `args` (without the program's own name), its stdout and stderr to
// /dev/null, on SDL's offscreen driver when `offscreen`. Spawned rather than forked: a fork
// first copies this benchmark's address space, which says nothing about the program's start
// (about 1.5 ms once the in-process benchmarks have grown the heap). The child's pid, or -1.
pid_t SpawnProgram(const std::vector<std::string>& args, bool offscreen);

}  // namespace fl::bench
