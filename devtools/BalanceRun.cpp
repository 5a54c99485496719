/*
 * Plays the game from a fresh save with the automatic player and condenses what happens into
 * per-level records. RunBalanceCommand runs one tap rate after another until a stop is requested,
 * then writes a single report of the collected results. RunBalance sets up storage, log, backend
 * and engine, and alternates one engine frame with one look by the Watcher, which turns changes in
 * the save record and the autoplay's results into levels. Storage folder, log file, services and
 * game state are shared by the whole process, so runs must follow one another, and each run resets
 * them when it is done.
 */
#include "devtools/BalanceRun.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "devtools/Autoplay.h"
#include "devtools/AutoplayBackend.h"
#include "framework/FadeScript.h"
#include "framework/LoadFillBar.h"
#include "framework/LoadScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/audio/Audio.h"
#include "platform/content/Random.h"
#include "platform/content/Storage.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"
#include "progression/GameManager.h"
#include "scenes/GameScenes.h"
#include "scenes/SharedState.h"
#include "telemetry/EventScript.h"

using StandardAssets::SA;

namespace {

// Frames run after the last win so the coins still in flight are paid and counted.
constexpr int kSettleFrames = 120;
// Distinct warnings and errors kept for the report.
constexpr std::size_t kLogSamples = 8;

// The framework's and the game's shared state as a fresh process has it.
void ResetSharedState() { fl::ResetSharedGameState(); }

// A new folder of this process alone, made by mkdtemp under $TMPDIR (else /tmp): nothing
// else can have made it or put anything in it. Empty when none could be made.
std::filesystem::path FreshTemporaryFolder(double rate) {
  // The error_code overload reports an unusable temporary directory through ec instead of
  // throwing.
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp overwrites the six trailing X in place, so they must stay at the end and the string
  // must be writable. A rate of 2.5 gives a name starting with "fistline-balance-2.5-".
  std::string pattern = (base / fmt::format("fistline-balance-{:g}-XXXXXX", rate)).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

std::string Plural(int n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// Follows one run frame by frame, reading the save record, the fighters and the autoplay's
// level results; it changes nothing.
class Watcher {
 public:
  // Keeps references to all three arguments, so they must outlive the watcher. The result is
  // filled in place, which lets the run loop read the newest level at any time.
  Watcher(const BalanceRunOptions& options, BalanceRateResult& result, const Autoplay& autoplay)
      : options_(options), result_(result), autoplay_(autoplay) {}

  // Reads the state after a frame.
  void Observe(double realTime) {
    if (!SA::SaveData) return;
    // The order below matters. Money comes first, so a gain seen in the frame that starts a new
    // level still goes to the previous level's record. The fight is read before the results, so
    // the health of an attempt's last playing frame counts before EndAttempt copies the lowest
    // share.
    const StandardAssets::SaveData& save = *SA::SaveData;
    ObserveMoney(save.money);
    const bool playing = SA::IsGame();
    if (playing && !wasPlaying_) BeginAttempt(save);
    if (playing) ObserveFight();
    wasPlaying_ = playing;
    // resultsSeen_ marks how many results are already handled, so each is taken once, even when
    // several arrive between two frames.
    const auto& ended = autoplay_.Results();
    while (resultsSeen_ < ended.size()) EndAttempt(ended[resultsSeen_++], realTime);
  }

  bool AllWon() const { return allWon_; }
  int LossesInRow() const { return lossesInRow_; }
  double LastEnd() const { return lastEnd_; }

 private:
  void ObserveMoney(float money) {
    // The first reading only sets the baseline; otherwise the starting balance would count as
    // earned.
    if (!moneySeen_) {
      moneySeen_ = true;
      lastMoney_ = money;
      return;
    }
    const double delta = static_cast<double>(money) - static_cast<double>(lastMoney_);
    lastMoney_ = money;
    if (delta > 0.0) {
      // Coins land during the level and a moment after it.
      if (!result_.levels.empty()) {
        result_.levels.back().moneyEarned += delta;
        result_.levels.back().moneyAfter = money;
      }
    } else if (delta < 0.0) {
      // Upgrades bought on the menu are spent on the level that follows; the balance after a
      // level is the one before that shopping.
      if (SA::IsGame() && !result_.levels.empty()) {
        // The delta is negative here, so subtracting it raises the sum: a balance going from 130
        // to 90 adds 40 to the money spent.
        result_.levels.back().moneySpent -= delta;
        result_.levels.back().moneyAfter = money;
      } else {
        pendingSpent_ -= delta;
      }
    }
  }

  void BeginAttempt(const StandardAssets::SaveData& save) {
    // The save counts levels from 0 and the report from 1.
    const int level = save.level + 1;
    // A retry finds its level already at the back and continues that record. A level lost twice
    // and then won is thus one record with two losses and the fight time of three attempts.
    if (result_.levels.empty() || result_.levels.back().level != level) {
      BalanceLevel record;
      record.level = level;
      result_.levels.push_back(record);
    }
    BalanceLevel& l = result_.levels.back();
    // Moves the menu spending into this level and empties the store, so a later retry adds only
    // what was bought since.
    l.moneySpent += pendingSpent_;
    pendingSpent_ = 0.0;
    l.moneyAfter = save.money;
    l.upgradeHealth = save.upgradeLevelHealth;
    l.upgradePower = save.upgradeLevelPower;
    l.upgradeIncome = save.upgradeLevelIncome;
    if (PlayerController::scr) {
      l.fighterHealth = PlayerController::scr->GetMaxHealth();
      l.fighterPower = PlayerController::scr->GetPower();
    }
    // Starts afresh with each attempt, so the low points of lost attempts don't reach the winning
    // one's figure.
    attemptLowestShare_ = 1.0f;
  }

  // Needs a record at the back of the list. Observe guarantees it by calling BeginAttempt on the
  // first playing frame.
  void ObserveFight() {
    BalanceLevel& l = result_.levels.back();
    if (SA::SaveData) {
      l.upgradeHealth = std::max(l.upgradeHealth, SA::SaveData->upgradeLevelHealth);
      l.upgradePower = std::max(l.upgradePower, SA::SaveData->upgradeLevelPower);
      l.upgradeIncome = std::max(l.upgradeIncome, SA::SaveData->upgradeLevelIncome);
    }
    if (PlayerController::scr) {
      const PlayerController& p = *PlayerController::scr;
      // The upgrade tutorial sells its level during the first attempt.
      l.fighterHealth = std::max(l.fighterHealth, p.GetMaxHealth());
      l.fighterPower = std::max(l.fighterPower, p.GetPower());
      // A maximum of zero is skipped because it would be the divisor. Health below zero counts as
      // zero; 30 of 120 gives a share of 0.25.
      if (p.GetMaxHealth() > 0.0f)
        attemptLowestShare_ =
            std::min(attemptLowestShare_, std::max(0.0f, p.GetCurrentHealth()) / p.GetMaxHealth());
    }
    const EnemyController* e = EnemyManager::scr ? EnemyManager::scr->CurrentEnemy() : nullptr;
    if (!e || !e->IsActiveLife()) return;
    const int index = e->GetQueueIndex();
    if (l.firstEnemy == 0 || index < l.firstEnemy) l.firstEnemy = index;
    l.lastEnemy = std::max(l.lastEnemy, index);
    // Health and power are maximised separately, so the two figures of a level may come from
    // different enemies.
    if (e->IsBoss()) {
      l.bossHealth = std::max(l.bossHealth, e->GetMaxHealth());
      l.bossPower = std::max(l.bossPower, e->GetPower());
    } else {
      l.enemyHealth = std::max(l.enemyHealth, e->GetMaxHealth());
      l.enemyPower = std::max(l.enemyPower, e->GetPower());
    }
  }

  void EndAttempt(const Autoplay::LevelResult& r, double realTime) {
    // Set for losses and wins alike; it restarts the time limit for a run in which no level ends.
    lastEnd_ = realTime;
    if (result_.levels.empty() || result_.levels.back().level != r.level) {
      // The autoplay saw a level this watcher did not see begin; keep it, as far as it is known.
      BalanceLevel record;
      record.level = r.level;
      result_.levels.push_back(record);
    }
    BalanceLevel& l = result_.levels.back();
    // Fight time adds up while session time is overwritten: a loss after 20 s and a win after 25 s
    // leave 45 s of fighting and the clock reading of the win.
    l.fightSeconds += r.seconds;
    l.sessionSeconds = realTime;
    if (!r.win) {
      ++l.losses;
      ++lossesInRow_;
      if (options_.progress)
        fmt::print(options_.progress, "  {:g} taps/s: level {} lost after {:.1f} s ({} in a row)\n",
                   options_.tapRate, l.level, r.seconds, lossesInRow_);
      // A loss ends here, so the fields describing the win keep their defaults until one comes.
      return;
    }
    lossesInRow_ = 0;
    l.won = true;
    l.winSeconds = r.seconds;
    l.lowestHealthShare = attemptLowestShare_;
    double fight = 0.0;
    for (const BalanceLevel& each : result_.levels) fight += each.fightSeconds;
    if (options_.progress) {
      fmt::print(options_.progress, "  {:g} taps/s: level {}/{} won in {:.1f} s{}; fought {}, session {}\n",
                 options_.tapRate, l.level, options_.levels, r.seconds,
                 l.losses > 0 ? " after " + Plural(l.losses, "loss", "losses") : std::string(),
                 FormatBalanceDuration(fight), FormatBalanceDuration(realTime));
      std::fflush(options_.progress);
    }
    if (l.level >= options_.levels) allWon_ = true;
  }

  const BalanceRunOptions& options_;
  BalanceRateResult& result_;
  const Autoplay& autoplay_;
  std::size_t resultsSeen_ = 0;
  bool wasPlaying_ = false;
  bool moneySeen_ = false;
  float lastMoney_ = 0.0f;
  // Money spent outside a level, waiting for the next BeginAttempt.
  double pendingSpent_ = 0.0;
  float attemptLowestShare_ = 1.0f;
  int lossesInRow_ = 0;
  // Real time of the last ended attempt. While it is still 0, the time limit counts from the start
  // of the engine's clock.
  double lastEnd_ = 0.0;
  bool allWon_ = false;
};

// Counts the entries captured since the previous call, then clears them so none is counted twice.
// A warning logged three times raises the count by three but gives one sample. Any level other
// than Info and Warning counts as an error.
void TakeLog(fl::LogCapture& capture, BalanceRateResult& result) {
  for (const fl::LogEntry& e : capture.Entries()) {
    if (e.level == fl::LogLevel::Info) continue;
    (e.level == fl::LogLevel::Warning ? result.warnings : result.errors) += 1;
    if (result.logSamples.size() < kLogSamples &&
        std::find(result.logSamples.begin(), result.logSamples.end(), e.message) == result.logSamples.end())
      result.logSamples.push_back(e.message);
  }
  capture.Clear();
}

}  // namespace

// Reports failure through stopReason rather than an error code. A run refused before it starts has
// a reason and no levels, while one cut short keeps the levels measured so far.
BalanceRateResult RunBalance(const BalanceRunOptions& options) {
  BalanceRateResult result;
  result.tapRate = options.tapRate;
  result.levelsAsked = std::max(0, options.levels);
  // Written as a negated comparison so that a NaN tap rate is refused too.
  if (!options.makeBackend || result.levelsAsked == 0 || !(options.tapRate > 0.0)) {
    result.stopReason = "nothing to play (no backend, no level or no tap rate)";
    return result;
  }

  const bool temporary = options.dataFolder.empty();
  const std::filesystem::path folder = temporary ? FreshTemporaryFolder(options.tapRate) : options.dataFolder;
  std::error_code ec;
  if (folder.empty()) {
    result.stopReason = "no temporary folder could be made under " +
                        std::filesystem::temp_directory_path(ec).string() + ": " + std::strerror(errno);
    return result;
  }
  // Checked before storage is pointed at the folder. Playing on from an existing save would not
  // measure the game from its first level.
  if (!temporary && std::filesystem::exists(folder / "save.data", ec)) {
    result.stopReason = "the data folder " + folder.string() + " already holds a save";
    return result;
  }
  ResetSharedState();
  fl::Storage::SetDataFolder(folder);
  std::string error;
  if (!fl::Storage::EnsureDataFolder(&error)) {
    fl::Storage::SetDataFolder({});
    result.stopReason = "cannot create the data folder " + folder.string() + ": " + error;
    return result;
  }
  if (options.progress) {
    fmt::print(options.progress, "balance: {:g} taps/s, {} levels, from a fresh save in {}\n",
               options.tapRate, result.levelsAsked, folder.string());
    std::fflush(options.progress);
  }

  {
    // The game's log stays off the terminal; its warnings and errors go into the report.
    fl::LogCapture capture;
    fl::Log::SetFile(folder / "fistline.log");
    fl::Random::Seed(options.seed);
    fl::Services::ResetToDefaults();

    // The order of declaration matters: input refers to the backend and the engine to input, and
    // destruction runs in reverse, so the engine goes first.
    std::unique_ptr<fl::Backend> backend = options.makeBackend();
    fl::AutoplayBackend input(*backend);
    {
      fl::Engine engine(input);
      // The autoplay sits in the persistent scene, so it stays while the game changes scenes, and
      // its taps enter through the same input wrapper the engine reads.
      Autoplay& autoplay =
          engine.PersistentScene()
              .CreateObject("Autoplay")
              .AddComponent<Autoplay>([&input](fl::Vec2 p) { input.Tap(p); }, options.tapRate, nullptr);
      fl::RegisterGameScenes(engine);
      engine.LoadScene(0);
      Watcher watcher(options, result, autoplay);
      // Negative means no countdown. The frame that sees the last win sets 120, and the loop
      // leaves 120 frames later; meanwhile the loss and time limits are off.
      int settle = -1;
      for (;;) {
        if (options.stopRequested && options.stopRequested()) {
          result.stopReason = "interrupted";
          break;
        }
        if (engine.QuitRequested() || backend->QuitRequested()) {
          result.stopReason = "the game quit";
          break;
        }
        engine.RunFrame();
        const double now = engine.GetClock().RealTime();
        watcher.Observe(now);
        TakeLog(capture, result);
        // What the headless recorder keeps of played sounds is not needed here.
        if (fl::RecordingAudioOutput* recorder = fl::Audio::Recorder()) recorder->Clear();
        if (settle < 0 && watcher.AllWon()) settle = kSettleFrames;
        if (settle >= 0 && settle-- == 0) break;
        if (settle < 0 && watcher.LossesInRow() >= options.maxLossesInRow) {
          result.stopReason = fmt::format("level {} was lost {} in a row", result.levels.back().level,
                                          Plural(watcher.LossesInRow(), "time", "times"));
          break;
        }
        if (settle < 0 && now - watcher.LastEnd() > options.maxSecondsWithoutEnd) {
          result.stopReason =
              fmt::format("no level ended for {}", FormatBalanceDuration(options.maxSecondsWithoutEnd));
          break;
        }
      }
      if (!result.levels.empty() && !result.levels.back().won && result.stopReason.empty())
        result.stopReason = "stopped before the last level was won";
      // An unfinished level gets the time of the stop. This must happen inside the block, while
      // the engine and its clock still exist.
      if (!result.levels.empty() && !result.levels.back().won)
        result.levels.back().sessionSeconds = engine.GetClock().RealTime();
    }
    // The engine is gone by now, so this also picks up what was logged while it shut down.
    TakeLog(capture, result);
    // Takes the log file out of the folder before the folder may be deleted.
    fl::Log::SetFile({});
    fl::Services::ResetToDefaults();
  }
  ResetSharedState();
  fl::Storage::SetDataFolder({});
  // Only a folder made here is removed; one named by the caller keeps its save and log. A failed
  // removal doesn't change the result.
  if (temporary) std::filesystem::remove_all(folder, ec);
  if (options.progress) {
    fmt::print(options.progress, "balance: {}\n", BalanceSummaryParagraph(result, SummarizeBalance(result)));
    std::fflush(options.progress);
  }
  return result;
}

// Returns 0 when the report was written and at least one rate reached a level, otherwise 1. Lost
// levels or an early stop don't make it fail.
int RunBalanceCommand(const BalanceCommand& command) {
  std::vector<BalanceRateResult> runs;
  bool played = false;
  for (double rate : command.tapRates) {
    // Options not set here keep their defaults. The seed is the same for each rate, so the random
    // numbers start alike in every run.
    BalanceRunOptions options;
    options.levels = command.levels;
    options.tapRate = rate;
    options.seed = command.seed;
    options.makeBackend = command.makeBackend;
    options.progress = command.progress;
    options.stopRequested = command.stopRequested;
    runs.push_back(RunBalance(options));
    played = played || !runs.back().levels.empty();
    // Checked after the result is stored, so an interrupted run still appears in the report.
    if (command.stopRequested && command.stopRequested()) break;
  }
  BalanceReportInfo info;
  info.commandLine = command.commandLine;
  info.seed = command.seed;
  std::string error;
  if (!WriteBalanceReport(command.report, runs, info, &error)) {
    fl::Log::Error("The balance report could not be written to " + command.report.string() + ": " + error);
    return 1;
  }
  if (command.progress) {
    fmt::print(command.progress, "balance: report written to {}\n", command.report.string());
    std::fflush(command.progress);
  }
  // Comes after the writing, so even a run without levels leaves a report with its stop reasons.
  if (!played) {
    fl::Log::Error("The balance run played no level");
    return 1;
  }
  return 0;
}
