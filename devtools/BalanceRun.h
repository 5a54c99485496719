#pragma once
// Plays the game headless with the automatic player, one tap rate at a time from a fresh save,
// and records every level through read-only looks at the game's state.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devtools/BalanceReport.h"

namespace fl {
class Backend;
}

struct BalanceRunOptions {
  int levels = 50;
  double tapRate = 3.0;
  std::uint64_t seed = 1;
  // Makes the backend the run's frames go through (headless, with fixed frames).
  std::function<std::unique_ptr<fl::Backend>()> makeBackend;
  // Where progress lines go; null: nowhere.
  std::FILE* progress = stdout;
  // Polled every frame; true ends the run where it is.
  std::function<bool()> stopRequested;
  // The run's data folder; empty: a fresh temporary folder, removed afterwards. A given folder
  // must not hold a save yet, and is kept.
  std::filesystem::path dataFolder;
  // The run stops at a level lost this many times in a row (a wall) ...
  int maxLossesInRow = 30;
  // ... or when no level has ended for this many seconds of real time (the player is stuck).
  double maxSecondsWithoutEnd = 1200.0;
};

// Plays one tap rate until `levels` levels are won or the run stops. The game's shared state is
// put back to a fresh run's before and after, so several runs may follow in one process.
BalanceRateResult RunBalance(const BalanceRunOptions& options);

// The whole report: every rate in turn, then the HTML file. Returns the process exit code
// (0 written, 1 the report could not be written or no level was played).
struct BalanceCommand {
  int levels = 50;
  std::vector<double> tapRates{2.0, 3.0, 5.0};
  std::filesystem::path report = "balance-report.html";
  std::uint64_t seed = 1;
  std::string commandLine;
  std::function<std::unique_ptr<fl::Backend>()> makeBackend;
  std::function<bool()> stopRequested;
  std::FILE* progress = stdout;
};
int RunBalanceCommand(const BalanceCommand& command);
