// The benchmark program. With --table it runs the figures the game is held to and prints one
// table: each figure, its target, the measured value and, where a floor exists, the floor
// measured in the same run and the ratio to it. Without it, the usual benchmark output.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Keeps every run and prints only which benchmark is running, on stderr.
class CollectingReporter : public benchmark::BenchmarkReporter {
 public:
  // An empty error means that no run of the benchmark failed.
  struct Result {
    std::map<std::string, double> counters;
    std::string error;
  };

  // Returning false here would make the library stop before running anything.
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The function name leaves out arguments and repetitions, so runs such as BM_X/8 and BM_X/64
      // share one Result. A later run overwrites counters of the same name, and an error stays
      // even if a later run succeeds.
      const std::string name = run.run_name.function_name;
      Result& r = results[name];
      if (run.error_occurred) r.error = run.error_message;
      for (const auto& [key, counter] : run.counters) r.counters[key] = counter.value;
      std::fprintf(stderr, "  ran %s\n", name.c_str());
    }
  }

  std::map<std::string, Result> results;
};

// One line of the table. Several rows may name the same benchmark: it runs once and each row reads
// its own counters from the shared result.
struct Row {
  const char* figure;
  // Must equal the registered function name, as it is both a part of the filter and the key into
  // the results.
  const char* benchmark;
  const char* counter;
  const char* unit;
  // Compared with the ratio where the row has one, otherwise with the measured value in the row's
  // unit.
  double target;
  // Not only shown: whether it contains "<=" decides if a value equal to the target passes.
  const char* targetText;
  // Where the figure has a floor: the floor's counter and the ratio's target.
  const char* floorCounter = nullptr;
  const char* ratioCounter = nullptr;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows{
      {"fight frame, headless, ragdolls not simulated (median)", "BM_FightFrameRagdollsNotSimulated",
       "median_us", "us", 30.0, "< 30 us"},
      {"fight frame at saved level 100,000 (median; floor: level 1)", "BM_FightFrameAtLevel100000",
       "median_us", "us", 1.1, "ratio <= 1.1", "level1_median_us", "ratio_to_level1"},
      {"rendered fight frame 720x1280, offscreen driver (median)", "BM_FightRenderedFrame", "median_ms", "ms",
       8.0, "< 8 ms"},
      {"Save (floor: open, write, flush, rename, folder flush)", "BM_SaveAgainstFloor", "save_us", "us", 1.3,
       "ratio <= 1.3", "floor_us", "save_over_floor"},
      {"longest frame, five coins landing within 0.1 s (headless)", "BM_FightFrameFiveCoinsLanding",
       "longest_ms", "ms", 16.7, "< 16.7 ms"},
      {"start to first frame of scene 1 beyond design, in-process", "BM_StartupInProcess", "beyond_design_ms",
       "ms", 30.0, "< 30 ms"},
      {"start to first frame of scene 1 beyond design, program", "BM_StartupProgram", "beyond_design_ms",
       "ms", 30.0, "< 30 ms"},
      {"start to first drawn frame, window on offscreen driver", "BM_StartupFirstDrawnFrame",
       "first_frame_ms", "ms", 150.0, "< 150 ms"},
      {"audio callback, 1024 frames, 16 voices and the music", "BM_AudioCallback1024Frames16VoicesAndMusic",
       "buffer_percent", "%", 5.0, "<= 5 %"},
      {"peak memory, headless ten-minute autoplay", "BM_PeakMemoryHeadlessAutoplay", "peak_mb", "MB", 30.0,
       "< 30 MB"},
      {"fight frame with physics, headless (median)", "BM_FightFrame", "median_us", "us", 60.0, "<= 60 us"},
      {"fight frame with physics at saved level 100,000 (median; floor: level 1)",
       "BM_FightFrameAtLevel100000", "median_us", "us", 1.1, "ratio <= 1.1", "level1_median_us",
       "ratio_to_level1"},
      {"physics step, two active ragdolls (median)", "BM_PhysicsStepTwoRagdolls", "median_us", "us", 40.0,
       "<= 40 us"},
      {"rendered fight frame with physics 720x1280, offscreen driver (median)", "BM_FightRenderedFrame",
       "median_ms", "ms", 8.0, "< 8 ms"},
      {"peak memory with physics, headless ten-minute autoplay", "BM_PeakMemoryHeadlessAutoplay", "peak_mb",
       "MB", 30.0, "<= 30 MB"},
      {"peak memory, windowed game (offscreen, 720x1280, 600 frames)", "BM_PeakMemoryWindowed", "peak_mb",
       "MB", 150.0, "< 150 MB"},
      {"peak memory with physics, windowed game (offscreen, 720x1280, 600 frames)", "BM_PeakMemoryWindowed",
       "peak_mb", "MB", 150.0, "<= 150 MB"},
  };
  return rows;
}

std::string Value(double v, const char* unit) {
  // Keeps about three significant digits: 128.4 prints as 128, 16.66 as 16.7 and 1.234 as 1.23.
  const int decimals = v >= 100.0 ? 0 : (v >= 10.0 ? 1 : 2);
  return fmt::format("{:.{}f} {}", v, decimals, unit);
}

void PrintTable(const std::map<std::string, CollectingReporter::Result>& results) {
  const char* header[] = {"figure", "target", "measured", "floor", "ratio", "result"};
  std::vector<std::vector<std::string>> lines;
  for (const Row& row : Rows()) {
    // The cells follow the header's order. A row whose benchmark left no result keeps the dashes
    // and "not run".
    std::vector<std::string> cells{row.figure, row.targetText, "-", "-", "-", "not run"};
    const auto it = results.find(row.benchmark);
    if (it != results.end()) {
      const auto& r = it->second;
      // A row without a floor has null counter names, which give an empty optional just as an
      // absent counter does.
      auto counter = [&](const char* name) -> std::optional<double> {
        if (!name) return std::nullopt;
        const auto c = r.counters.find(name);
        return c == r.counters.end() ? std::nullopt : std::optional<double>(c->second);
      };
      const auto measured = counter(row.counter);
      // An error from any run wins over a figure that was also measured.
      if (!r.error.empty() || !measured) {
        cells[5] = "error: " + (r.error.empty() ? std::string("no figure") : r.error);
      } else {
        cells[2] = Value(*measured, row.unit);
        // Where there is a ratio it replaces the measured value in the check. A save of 120 us
        // over a floor of 100 us shows 120 us but is judged as 1.20 against 1.3, so it is ok.
        double checked = *measured;
        if (const auto floor = counter(row.floorCounter)) cells[3] = Value(*floor, row.unit);
        if (const auto ratio = counter(row.ratioCounter)) {
          cells[4] = fmt::format("{:.2f}", *ratio);
          checked = *ratio;
        }
        const bool inclusive = std::strstr(row.targetText, "<=") != nullptr;
        const bool ok = inclusive ? checked <= row.target : checked < row.target;
        cells[5] = ok ? "ok" : "MISS";
      }
    }
    lines.push_back(std::move(cells));
  }
  // Each column is as wide as its longest cell or its heading, so all lines must be complete
  // before the first is printed.
  std::vector<std::size_t> width(6);
  for (std::size_t c = 0; c < 6; ++c) {
    width[c] = std::strlen(header[c]);
    for (const auto& line : lines) width[c] = std::max(width[c], line[c].size());
  }
  auto print = [&](const std::vector<std::string>& cells) {
    std::string out = "|";
    for (std::size_t c = 0; c < 6; ++c) out += fmt::format(" {:<{}} |", cells[c], width[c]);
    std::puts(out.c_str());
  };
  // Both arguments are pointers to the array's elements, so the braces select the vector's range
  // constructor and yield six strings.
  print({header, header + 6});
  std::string rule = "|";
  // The two extra dashes cover the space on either side of a cell.
  for (std::size_t c = 0; c < 6; ++c) rule += std::string(width[c] + 2, '-') + "|";
  std::puts(rule.c_str());
  for (const auto& line : lines) print(line);
}

}  // namespace

int main(int argc, char** argv) {
  bool table = false;
  // The library does not know --table and would report it as unrecognised, so it is taken out
  // before the rest is passed on.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table") == 0)
      table = true;
    else
      args.push_back(argv[i]);
  }
  // Counted before the closing null is added, because argc does not include it. Initialize then
  // removes the flags it understands and lowers n.
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  if (!table) {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  std::string filter;
  // Builds a pattern like ^(BM_A|BM_B)(/|$). The ends matter: without them BM_FightFrame would
  // also select every benchmark whose name merely begins that way, while the slash still admits
  // names with arguments. A benchmark named by two rows appears twice in the pattern but runs
  // once.
  for (const Row& row : Rows()) filter += (filter.empty() ? "^(" : "|") + std::string(row.benchmark);
  filter += ")(/|$)";
  std::fprintf(stderr, "fistline_bench --table: running %zu figures (a few minutes)\n", Rows().size());
  CollectingReporter reporter;
  // The filter passed here takes the place of one given on the command line.
  benchmark::RunSpecifiedBenchmarks(&reporter, filter);
  PrintTable(reporter.results);
  benchmark::Shutdown();
  // A missed target shows only in the table; the exit status stays 0.
  return 0;
}
