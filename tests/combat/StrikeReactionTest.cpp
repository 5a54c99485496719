#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/SaveData.h"
#include "progression/GlobalSettings.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/GameHarness.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;
using fl::test::ProgramRun;
using fl::test::RunProgram;
using fl::test::TempFolder;

namespace {

constexpr int kSavedLevel = 100000;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A record at `level` and `enemyIndex`; at a high level the upgrades match it, so the fighter
// lives long enough to trade strikes.
StandardAssets::SaveData RecordAt(int level, int enemyIndex) {
  StandardAssets::SaveData r = fl::support::PlayedRecord(level, enemyIndex);
  r.upgradeLevelHealth = r.upgradeLevelPower = level > 1 ? level : 0;
  return r;
}

void WriteSave(const fs::path& folder, const StandardAssets::SaveData& record) {
  ASSERT_TRUE(fl::support::WriteSaveRecord(folder, record));
}

// The first enemy of `level`, as the game counts the enemies of the levels before it.
int FirstEnemyOf(int level) {
  fl::test::GameHarness game;
  WriteSave(game.DataFolder(), RecordAt(level, 1));
  if (!game.RunUntil([] { return GlobalSettings::scr != nullptr; }, 3000)) return -1;
  return GlobalSettings::scr->GetPreviousMaxEnemyNumber() + 1;
}

ProgramRun Autoplay(const fs::path& folder, const std::string& extra) {
  return RunProgram("", "--headless --autoplay --tap-rate 1.5 --seconds 120 --seed 1 --data-dir '" +
                            folder.string() + "' " + extra);
}

struct Flinch {
  int strikes = 0;        // landed strikes measured (killing blows left out)
  int flinched = 0;       // head 6 cm or more from its animated place within 100 ms
  int returnable = 0;     // followed by 600 ms without another strike on the same fighter
  int returned = 0;       // back within 3 cm of its animated place by 600 ms
  double smallest = 1e9;  // the weakest flinch, metres
  double farthestOrigin = 0.0;
};

double HeadGap(const nlohmann::json& fighter) {
  const auto& t = fighter["head"]["target"];
  const auto& b = fighter["head"]["body"];
  return std::hypot(t[0].get<double>() - b[0].get<double>(), t[1].get<double>() - b[1].get<double>(),
                    t[2].get<double>() - b[2].get<double>());
}

// Reads the pose trace: for every strike, how far the struck head moves and whether it returns.
Flinch Measure(const fs::path& trace) {
  std::vector<std::map<std::string, double>> gaps;  // per frame: fighter id -> head gap
  struct Strike {
    size_t frame;
    std::string struck;
    bool fatal;
  };
  std::vector<Strike> strikes;
  Flinch out;
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const nlohmann::json j = nlohmann::json::parse(line);
    std::map<std::string, double> frame;
    for (const auto& f : j["fighters"]) frame[f["id"].get<std::string>()] = HeadGap(f);
    for (const auto& e : j["events"])
      strikes.push_back({gaps.size(), e["struck"].get<std::string>(), e.value("fatal", false)});
    const auto& o = j["origin"];
    out.farthestOrigin = std::max(out.farthestOrigin, std::abs(o[2].get<double>()));
    gaps.push_back(std::move(frame));
  }
  constexpr size_t kFlinchFrames = 6, kReturnFrames = 36;
  for (size_t k = 0; k < strikes.size(); ++k) {
    const Strike& s = strikes[k];
    if (s.fatal || s.frame + kReturnFrames >= gaps.size()) continue;
    double peak = 0.0;
    bool seen = true;
    for (size_t f = s.frame; f <= s.frame + kFlinchFrames; ++f) {
      auto it = gaps[f].find(s.struck);
      if (it == gaps[f].end())
        seen = false;
      else
        peak = std::max(peak, it->second);
    }
    if (!seen) continue;
    ++out.strikes;
    if (peak >= 0.06) ++out.flinched;
    out.smallest = std::min(out.smallest, peak);
    bool alone = true;
    for (size_t n = k + 1; n < strikes.size() && strikes[n].frame <= s.frame + kReturnFrames; ++n)
      if (strikes[n].struck == s.struck) alone = false;
    if (!alone) continue;
    ++out.returnable;
    for (size_t f = s.frame + kFlinchFrames; f <= s.frame + kReturnFrames; ++f) {
      auto it = gaps[f].find(s.struck);
      if (it != gaps[f].end() && it->second <= 0.03) {
        ++out.returned;
        break;
      }
    }
  }
  return out;
}

}  // namespace

// The ragdolls are presentation: the same seeded autoplay saves and reports the same with and
// without physics.
TEST(StrikeReactionTest, PhysicsOnAndOffPlayTheSameGame) {
  TempFolder on, off;
  const ProgramRun a = Autoplay(on.Path(), "");
  const ProgramRun b = Autoplay(off.Path(), "--no-physics");
  ASSERT_EQ(a.exitCode, 0) << a.output;
  ASSERT_EQ(b.exitCode, 0) << b.output;
  const std::string saveA = Slurp(on / "save.data"), saveB = Slurp(off / "save.data");
  ASSERT_FALSE(saveA.empty());
  EXPECT_EQ(saveA, saveB) << "save.data differs with physics off";
  const std::string eventsA = Slurp(on / "analytics.jsonl"), eventsB = Slurp(off / "analytics.jsonl");
  ASSERT_FALSE(eventsA.empty());
  EXPECT_EQ(eventsA, eventsB) << "the analytics differ with physics off";
}

// Every landed strike but a killing blow shows in the struck head, and the muscles bring it
// back, at level 1 and a million units out at saved level 100,000.
TEST(StrikeReactionTest, EveryLandedStrikeFlinchesTheHeadAndItComesBack) {
  const int far = FirstEnemyOf(kSavedLevel);
  ASSERT_GT(far, 1);
  for (const int level : {1, kSavedLevel}) {
    SCOPED_TRACE("saved level " + std::to_string(level));
    TempFolder data;
    WriteSave(data.Path(), RecordAt(level, level == 1 ? 1 : far));
    const ProgramRun run = Autoplay(data.Path(), "--trace-pose '" + (data / "pose.jsonl").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Flinch f = Measure(data / "pose.jsonl");
    EXPECT_GT(f.strikes, 60);
    EXPECT_EQ(f.flinched, f.strikes) << "weakest flinch " << f.smallest << " m";
    EXPECT_GT(f.returnable, 20);
    EXPECT_EQ(f.returned, f.returnable);
    if (level == kSavedLevel) {
      EXPECT_GT(f.farthestOrigin, 1e5) << "the fight did not stand far out";
    }
    std::printf("level %d: %d strikes, %d flinched (weakest %.3f m), %d of %d back within 3 cm\n", level,
                f.strikes, f.flinched, f.smallest, f.returned, f.returnable);
  }
}
