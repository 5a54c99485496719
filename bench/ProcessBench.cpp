// The real program as a child process: peak memory of a ten-minute headless autoplay and of the
// windowed game on the offscreen driver, and the time from spawn to the first drawn frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include "bench/BenchGame.h"
#include "bench/BenchProgram.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using fl::bench::ProgramPath;

// The high-water mark of resident memory of process `pid`, in kB, from /proc; nothing when
// it cannot be read.
std::optional<long> VmHwmKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return std::nullopt;
}

struct ChildRun {
  bool ok = false;      // exited with 0
  long peakKb = 0;      // VmHWM read while the program was exiting
  double wallMs = 0.0;  // fork to exit
  std::string error;
};

// Runs the program with `args` (and SDL's offscreen driver when `offscreen`), stdout and
// stderr to /dev/null. The child stops at its exit under the tracer, its memory still mapped,
// and the parent reads VmHWM then; a high-water mark of the program's own address space, so
// nothing of this benchmark's memory counts (wait4's maximum would include the forked copy).
ChildRun RunProgram(const std::vector<std::string>& args, bool offscreen) {
  ChildRun run;
  const std::string program = ProgramPath().string();
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto t0 = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    if (offscreen) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) {
    run.error = "fork failed";
    return run;
  }
  int status = 0;
  bool traced = false;
  long polled = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) != pid) {
      run.error = "waitpid failed";
      return run;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    const int sig = WSTOPSIG(status);
    const int event = status >> 16;
    int deliver = 0;
    if (!traced && sig == SIGTRAP) {
      // The stop after exec: from here on, stop again when the program exits.
      traced = ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) == 0;
    } else if (sig == SIGTRAP && event == PTRACE_EVENT_EXIT) {
      if (auto kb = VmHwmKb(pid)) polled = *kb;
    } else {
      deliver = sig;  // a signal meant for the program
    }
    ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
  run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  run.peakKb = polled;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.ok)
    run.error = "the program did not exit 0";
  else if (polled == 0)
    run.error = "VmHWM could not be read at exit";
  return run;
}

void ReportPeak(benchmark::State& state, const std::vector<std::string>& args, bool offscreen) {
  if (!fs::exists(ProgramPath())) {
    state.SkipWithError("the fistline program is not built next to the benchmark");
    return;
  }
  const fs::path folder = fl::bench::FreshBenchFolder("memory");
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--seed", "1", "--data-dir", folder.string()});
  long peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunProgram(all, offscreen);
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    peak = std::max(peak, run.peakKb);
    state.SetIterationTime(run.wallMs / 1000.0);
  }
  state.counters["peak_mb"] = static_cast<double>(peak) / 1024.0;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// `fistline --headless --autoplay --seconds 600`: ten minutes of play, a dozen levels.
void BM_PeakMemoryHeadlessAutoplay(benchmark::State& state) {
  ReportPeak(state, {"--headless", "--autoplay", "--seconds", "600"}, false);
}
BENCHMARK(BM_PeakMemoryHeadlessAutoplay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The windowed game on the offscreen driver at 720x1280 (the benchmark's render size), played
// by the autoplay for 600 frames (ten seconds at 60 fps): start-up, the menu and a fight.
void BM_PeakMemoryWindowed(benchmark::State& state) {
  ReportPeak(state, {"--autoplay", "--frames", "600", "--window", "720x1280"}, true);
}
BENCHMARK(BM_PeakMemoryWindowed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The time to write a PNG like `path` the way the screenshot does (encode and write); what the
// start-up figure below subtracts. Negative when the file cannot be read.
double PngWriteMs(const fs::path& path, const fs::path& scratch) {
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  if (!pixels) return -1.0;
  const auto t0 = Clock::now();
  const bool ok = stbi_write_png(scratch.string().c_str(), w, h, 4, pixels, w * 4) != 0;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  stbi_image_free(pixels);
  return ok ? ms : -1.0;
}

// Spawn to the first drawn frame of the window on the offscreen driver, default window size:
// the program is asked for a screenshot of frame 1, which it takes right before the frame's
// swap; the time the file is in place (written whole and renamed over the name), less the time
// encoding and writing that PNG takes (measured
// on the same file in this run), is when the frame was ready to show.
void BM_StartupFirstDrawnFrame(benchmark::State& state) {
  if (!fs::exists(ProgramPath())) {
    state.SkipWithError("the fistline program is not built next to the benchmark");
    return;
  }
  const fs::path folder = fl::bench::FreshBenchFolder("firstframe");
  const fs::path shot = folder / "frame1.png";
  double totalMs = 0.0, pngMs = 0.0, rawMs = 0.0;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove(shot, ec);
    fs::remove(folder / "save.data", ec);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
      state.SkipWithError("inotify is not available");
      break;
    }
    const std::vector<std::string> args{
        "--frames", "2", "--screenshot", shot.string(),  "--screenshot-frame", "1",
        "--seed",   "1", "--data-dir",   folder.string()};
    const auto t0 = Clock::now();
    const pid_t pid = fl::bench::SpawnProgram(args, true);
    std::optional<Clock::time_point> written;
    alignas(inotify_event) char buffer[4096];
    while (!written) {
      pollfd p{watch, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) break;
      const ssize_t len = ::read(watch, buffer, sizeof buffer);
      const auto now = Clock::now();
      for (ssize_t off = 0; off < len;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
        if (e->len > 0 && std::strcmp(e->name, shot.filename().c_str()) == 0) written = now;
        off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    ::close(watch);
    int status = 0;
    const bool exited =
        pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!written || !exited) {
      state.SkipWithError("the program wrote no screenshot of frame 1 or did not exit 0");
      break;
    }
    const double png = PngWriteMs(shot, folder / "scratch.png");
    if (png < 0.0) {
      state.SkipWithError("the screenshot could not be read back");
      break;
    }
    const double raw = std::chrono::duration<double, std::milli>(*written - t0).count();
    rawMs += raw;
    pngMs += png;
    totalMs += raw - png;
    state.SetIterationTime((raw - png) / 1000.0);
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["first_frame_ms"] = totalMs / n;
  state.counters["to_screenshot_ms"] = rawMs / n;
  state.counters["png_write_ms"] = pngMs / n;
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_StartupFirstDrawnFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
