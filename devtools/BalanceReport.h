#pragma once
// The balance report: what the automatic player measured per level at each tap rate, the
// figures drawn from it, and the self-contained HTML page (inline charts and tables) that shows it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One level of a balance run, from its first attempt to its win.
struct BalanceLevel {
  int level = 0;                // 1-based
  bool won = false;             // false only for the level a run stopped in
  int losses = 0;               // attempts lost before the win
  double winSeconds = 0.0;      // game time of the winning attempt
  double fightSeconds = 0.0;    // game time of every attempt at the level, lost ones too
  double sessionSeconds = 0.0;  // real time from the run's start to the win (or the stop)
  double moneyEarned = 0.0;     // paid for beaten enemies during the level's attempts
  double moneySpent = 0.0;      // paid for upgrades bought before and during the attempts
  double moneyAfter = 0.0;      // the balance after the level
  // Upgrade levels and the fighter's maximum health and power during the last attempt (the
  // highest seen: the upgrade tutorial sells a level during the first attempt).
  int upgradeHealth = 0;
  int upgradePower = 0;
  int upgradeIncome = 0;
  float fighterHealth = 0.0f;
  float fighterPower = 0.0f;
  // Queue indices of the first and last enemy met.
  int firstEnemy = 0;
  int lastEnemy = 0;
  // Highest health and power of an ordinary enemy met, and of the boss (0: no boss in the level).
  float enemyHealth = 0.0f;
  float enemyPower = 0.0f;
  float bossHealth = 0.0f;
  float bossPower = 0.0f;
  // The fighter's lowest health as a share of its maximum during the winning attempt.
  float lowestHealthShare = 1.0f;
};

// The run at one tap rate.
struct BalanceRateResult {
  double tapRate = 3.0;
  int levelsAsked = 0;
  std::vector<BalanceLevel> levels;  // in order, level 1 first
  std::string stopReason;            // empty when every level asked for was won
  int warnings = 0;                  // log warnings and errors during the run
  int errors = 0;
  std::vector<std::string> logSamples;  // the first few distinct warnings and errors
};

// The headline figures of one rate's run.
struct BalanceSummary {
  int levelsWon = 0;
  int totalLosses = 0;
  int firstLoss = 0;                     // level of the first lost attempt; 0: none
  int longestLosingStreak = 0;           // lost attempts in a row
  int longestStreakLevel = 0;            // the level where it happened (the first such); 0: none
  int longestStreakInFirst30 = 0;        // the same within levels 1 to 30
  std::optional<double> level1Seconds;   // the winning attempt of level 1
  std::optional<double> fightToLevel10;  // fight time of levels 1 to 10, losses included
  std::optional<double> fightToLevel30;
  std::optional<double> sessionToLevel10;  // real time until level 10 was won, menus included
  std::optional<double> sessionToLevel30;
  // The first level with a boss: its number (0: none met), its losses and the fighter's
  // lowest health share in the winning attempt.
  int firstBossLevel = 0;
  int firstBossLosses = 0;
  float firstBossLowestHealthShare = 1.0f;
};

// What the report says about how it was made.
struct BalanceReportInfo {
  std::string commandLine;
  std::uint64_t seed = 0;
};

BalanceSummary SummarizeBalance(const BalanceRateResult& run);
// One plain-text paragraph with the summary figures of a rate.
std::string BalanceSummaryParagraph(const BalanceRateResult& run, const BalanceSummary& summary);
// "25.5 s", "7 min 05 s", "1 h 02 min".
std::string FormatBalanceDuration(double seconds);
// The whole HTML document: needs no script, style sheet, image or font from outside.
std::string BalanceReportHtml(const std::vector<BalanceRateResult>& runs, const BalanceReportInfo& info);
// Writes the document to `path` in one atomic replace; on failure says why.
bool WriteBalanceReport(const std::filesystem::path& path, const std::vector<BalanceRateResult>& runs,
                        const BalanceReportInfo& info, std::string* error);
