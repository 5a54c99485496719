// The balance report: its figures from level records, the HTML page, and short headless runs
// of the real game with the automatic player.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "devtools/BalanceReport.h"
#include "devtools/BalanceRun.h"
#include "framework/SA.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Storage.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/ProgramRun.h"

namespace {

// `count` levels; each attempt fights 60 s, each win comes 10 s of menus after the fight.
// `losses` gives the lost attempts before a level's win; with `lastOpen` the last level is not won.
BalanceRateResult MakeRun(int count, const std::map<int, int>& losses, bool lastOpen = false) {
  BalanceRateResult run;
  run.tapRate = 3.0;
  run.levelsAsked = count;
  double session = 0.0;
  for (int level = 1; level <= count; ++level) {
    BalanceLevel l;
    l.level = level;
    l.losses = losses.count(level) ? losses.at(level) : 0;
    l.won = !(lastOpen && level == count);
    l.winSeconds = l.won ? 60.0 : 0.0;
    l.fightSeconds = 60.0 * (l.losses + (l.won ? 1 : 0));
    session += l.fightSeconds + 10.0;
    l.sessionSeconds = session;
    l.moneyEarned = 100.0 * level;
    l.moneySpent = 90.0 * level;
    l.upgradeHealth = level;
    l.fighterHealth = 100.0f + level;
    l.fighterPower = 10.0f + level;
    l.enemyHealth = 80.0f * level;
    l.enemyPower = 6.0f;
    l.bossHealth = level % 2 == 0 ? 200.0f * level : 0.0f;
    l.bossPower = level % 2 == 0 ? 9.0f : 0.0f;
    l.lowestHealthShare = 0.25f;
    run.levels.push_back(l);
  }
  return run;
}

struct SummaryCase {
  const char* name;
  int levels;
  std::map<int, int> losses;
  bool lastOpen;
  int levelsWon;
  int firstLoss;
  int longestStreak;
  int longestStreakLevel;
  int streakInFirst30;
  std::optional<double> fightTo10, sessionTo10, fightTo30;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class BalanceSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(BalanceSummaryTest, FiguresComeFromTheLevelRecords) {
  const SummaryCase& c = GetParam();
  const BalanceSummary s = SummarizeBalance(MakeRun(c.levels, c.losses, c.lastOpen));
  EXPECT_EQ(s.levelsWon, c.levelsWon);
  EXPECT_EQ(s.firstLoss, c.firstLoss);
  EXPECT_EQ(s.longestLosingStreak, c.longestStreak);
  EXPECT_EQ(s.longestStreakLevel, c.longestStreakLevel);
  EXPECT_EQ(s.longestStreakInFirst30, c.streakInFirst30);
  EXPECT_EQ(s.fightToLevel10, c.fightTo10);
  EXPECT_EQ(s.sessionToLevel10, c.sessionTo10);
  EXPECT_EQ(s.fightToLevel30, c.fightTo30);
  ASSERT_TRUE(s.level1Seconds.has_value() || (c.lastOpen && c.levels == 1));
  // The first level with a boss is level 2 in every fixture of more than one level.
  if (c.levels >= 2) {
    EXPECT_EQ(s.firstBossLevel, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BalanceSummaryTest,
    ::testing::Values(
        SummaryCase{"NoLoss", 3, {}, false, 3, 0, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt},
        // Ten levels of 60 s plus six lost attempts (levels 4, 7, 9); ten 10 s menus on top.
        SummaryCase{"LossesBeforeLevel10",
                    12,
                    {{4, 1}, {7, 3}, {9, 2}},
                    false,
                    12,
                    4,
                    3,
                    7,
                    3,
                    960.0,
                    1060.0,
                    std::nullopt},
        // The earlier of two equal streaks is the one named.
        SummaryCase{"EqualStreaks",
                    5,
                    {{2, 2}, {4, 2}},
                    false,
                    5,
                    2,
                    2,
                    2,
                    2,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt},
        // The longest streak after level 30 does not count for the first thirty.
        SummaryCase{"StreakAfterLevel30",
                    31,
                    {{12, 2}, {14, 2}, {31, 5}},
                    false,
                    31,
                    12,
                    5,
                    31,
                    2,
                    600.0,
                    700.0,
                    2040.0},
        // A run that stopped at level 10 with four losses there has not reached level 10.
        SummaryCase{"StoppedAtLevel10",
                    10,
                    {{10, 4}},
                    true,
                    9,
                    10,
                    4,
                    10,
                    4,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

TEST(BalanceSummaryText, NamesTheFigures) {
  const BalanceRateResult run = MakeRun(12, {{4, 1}, {7, 3}});
  const std::string text = BalanceSummaryParagraph(run, SummarizeBalance(run));
  for (const char* part :
       {"won 12 of 12 levels with 4 losses", "Level 1 was won in 1 min 00 s", "first loss came at level 4",
        "longest losing streak was 3 in a row (level 7)",
        "Level 10 was won after 14 min 00 s of fighting (15 min 40 s with menus", "Level 30 was not reached"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

  BalanceRateResult clean = MakeRun(2, {});
  clean.stopReason = "interrupted";
  const std::string cleanText = BalanceSummaryParagraph(clean, SummarizeBalance(clean));
  EXPECT_NE(cleanText.find("never lost"), std::string::npos) << cleanText;
  EXPECT_NE(cleanText.find("stopped early: interrupted"), std::string::npos) << cleanText;
}

TEST(BalanceSummaryText, DurationsRead) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0.0 s"},         {25.54, "25.5 s"},      {59.96, "1 min 00 s"}, {65.0, "1 min 05 s"},
      {3599.6, "1 h 00 min"}, {3725.0, "1 h 02 min"}, {-1.0, "–"},           {std::nan(""), "–"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatBalanceDuration(seconds), text) << seconds;
}

// Every opened element is closed in order (void elements and "/>" aside); false names the fault.
::testing::AssertionResult WellFormed(const std::string& html) {
  std::vector<std::string> open;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    const std::size_t end = html.find('>', at);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "unclosed tag at " << at;
    const std::string tag = html.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.empty() || tag[0] == '!') continue;
    if (tag.back() == '/') continue;
    const bool closing = tag[0] == '/';
    const std::string name =
        tag.substr(closing ? 1 : 0, tag.find_first_of(" \n", closing ? 1 : 0) - (closing ? 1 : 0));
    if (name == "meta" || name == "br") continue;
    if (!closing) {
      open.push_back(name);
      continue;
    }
    if (open.empty() || open.back() != name)
      return ::testing::AssertionFailure()
             << "</" << name << "> closes <" << (open.empty() ? "" : open.back()) << ">";
    open.pop_back();
  }
  if (!open.empty()) return ::testing::AssertionFailure() << "<" << open.back() << "> is never closed";
  return ::testing::AssertionSuccess();
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The rows of the first table of this class.
std::string TableOf(const std::string& html, const std::string& cls) {
  const std::size_t start = html.find("<table class=\"" + cls + "\">");
  if (start == std::string::npos) return {};
  return html.substr(start, html.find("</table>", start) - start);
}

TEST(BalanceReportHtml, TablesChartsAndSummariesOfEveryRate) {
  BalanceRateResult slow = MakeRun(3, {{2, 1}});
  slow.tapRate = 2.0;
  slow.warnings = 1;
  slow.logSamples = {"a <warning> & more"};
  const BalanceRateResult fast = MakeRun(2, {});
  BalanceReportInfo info;
  info.commandLine = "fistline --balance --report \"a&b.html\"";
  info.seed = 7;
  const std::string html = BalanceReportHtml({slow, fast}, info);

  EXPECT_TRUE(WellFormed(html));
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  // Self-contained: nothing to fetch or run.
  for (const char* outside : {"<script", "src=", "href=", "<link", "@import", "url("})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  // Five charts comparing the rates, four per rate; each chart has its lines or bars.
  EXPECT_EQ(Count(html, "<svg"), 5 + 4 * 2);
  EXPECT_EQ(Count(html, "</svg>"), 5 + 4 * 2);
  EXPECT_GT(Count(html, "<polyline"), 10);
  EXPECT_GT(Count(html, "<rect x=\"") - Count(html, "<rect x=\"0\""), 0);

  // The level tables: a header and one row per level, the rate's own values in them.
  const std::string slowTable = TableOf(html, "levels");
  EXPECT_EQ(Count(slowTable, "<tr"), 1 + 3);
  EXPECT_NE(slowTable.find("<tr><td>2</td><td>60.0 s</td><td>1</td><td>120.0 s</td>"), std::string::npos)
      << slowTable;
  // Money earned, spent and the upgrade levels of level 3.
  EXPECT_NE(slowTable.find("<td>300</td><td>270</td>"), std::string::npos);
  EXPECT_NE(slowTable.find("<td>3 / 0 / 0</td>"), std::string::npos);
  const std::string fastTable = TableOf(html.substr(html.find(slowTable) + slowTable.size()), "levels");
  EXPECT_EQ(Count(fastTable, "<tr"), 1 + 2);
  // The overview: one row per rate.
  EXPECT_EQ(Count(TableOf(html, "rates"), "<tr"), 1 + 2);

  // A summary paragraph per rate, at the top and in its section.
  EXPECT_EQ(Count(html, "The first loss came at level 2"), 2);
  EXPECT_EQ(Count(html, "It never lost a level"), 2);
  // What came from outside is shown as text.
  EXPECT_NE(html.find("a &lt;warning&gt; &amp; more"), std::string::npos);
  EXPECT_NE(html.find("--report &quot;a&amp;b.html&quot;"), std::string::npos);
  EXPECT_NE(html.find("random seed 7"), std::string::npos);
}

TEST(BalanceReportHtml, AnOpenLevelShowsAsNotWon) {
  const std::string html = BalanceReportHtml({MakeRun(2, {{2, 3}}, true)}, {});
  EXPECT_TRUE(WellFormed(html));
  EXPECT_NE(html.find("<tr class=\"open\"><td>2</td><td>not won</td><td>3</td>"), std::string::npos);
  // An empty run still makes a page.
  EXPECT_TRUE(WellFormed(BalanceReportHtml({BalanceRateResult{}}, {})));
}

TEST(BalanceReportHtml, WritesTheFileOrSaysWhy) {
  fl::test::TempFolder folder;
  const BalanceRateResult run = MakeRun(2, {});
  std::string error;
  ASSERT_TRUE(WriteBalanceReport(folder.Path() / "report.html", {run}, {}, &error)) << error;
  EXPECT_EQ(fl::Storage::ReadText(folder.Path() / "report.html").value_or(""), BalanceReportHtml({run}, {}));
  EXPECT_FALSE(WriteBalanceReport(folder.Path() / "no-such-folder" / "report.html", {run}, {}, &error));
  EXPECT_FALSE(error.empty());
}

// Headless runs of the real game scene.
BalanceRunOptions ShortRun(int levels, double rate) {
  BalanceRunOptions options;
  options.levels = levels;
  options.tapRate = rate;
  options.seed = 5;
  options.progress = nullptr;
  options.makeBackend = [] { return std::make_unique<fl::HeadlessBackend>(); };
  return options;
}

TEST(SceneBalanceRun, TwoLevelsAtThreeTapsASecond) {
  const BalanceRateResult run = RunBalance(ShortRun(2, 3.0));
  EXPECT_TRUE(run.stopReason.empty()) << run.stopReason;
  ASSERT_EQ(run.levels.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const BalanceLevel& l = run.levels[i];
    SCOPED_TRACE(l.level);
    EXPECT_EQ(l.level, i + 1);
    EXPECT_TRUE(l.won);
    EXPECT_GT(l.winSeconds, 5.0);
    EXPECT_LT(l.winSeconds, 300.0);
    EXPECT_GE(l.fightSeconds, l.winSeconds);
    EXPECT_GT(l.sessionSeconds, l.fightSeconds);
    EXPECT_GT(l.moneyEarned, 0.0);
    EXPECT_GT(l.fighterHealth, 0.0f);
    EXPECT_GT(l.fighterPower, 0.0f);
    EXPECT_GT(l.enemyHealth, 0.0f);
    EXPECT_GT(l.enemyPower, 0.0f);
    EXPECT_LE(l.firstEnemy, l.lastEnemy);
    EXPECT_GT(l.lowestHealthShare, 0.0f);
    EXPECT_LE(l.lowestHealthShare, 1.0f);
  }
  EXPECT_EQ(run.levels[0].firstEnemy, 1);
  EXPECT_EQ(run.levels[1].firstEnemy, run.levels[0].lastEnemy + 1);
  EXPECT_GT(run.levels[1].sessionSeconds, run.levels[0].sessionSeconds);
  // Upgrades were bought with the money of level 1; the balance after each level adds up.
  EXPECT_GT(run.levels[1].moneySpent, 0.0);
  EXPECT_NEAR(run.levels[0].moneyAfter, run.levels[0].moneyEarned - run.levels[0].moneySpent, 0.5);
  EXPECT_NEAR(run.levels[1].moneyAfter,
              run.levels[0].moneyAfter + run.levels[1].moneyEarned - run.levels[1].moneySpent, 0.5);
  EXPECT_GE(run.levels[1].upgradeHealth + run.levels[1].upgradePower + run.levels[1].upgradeIncome, 1);
  // The shared state went back to a fresh process's, and the temporary save went with it.
  EXPECT_EQ(StandardAssets::SA::SaveData, nullptr);
  EXPECT_FALSE(StandardAssets::SA::IsGame());

  // A second run in the same process plays exactly the same.
  const BalanceRateResult again = RunBalance(ShortRun(2, 3.0));
  ASSERT_EQ(again.levels.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(again.levels[i].winSeconds, run.levels[i].winSeconds);
    EXPECT_EQ(again.levels[i].moneyEarned, run.levels[i].moneyEarned);
    EXPECT_EQ(again.levels[i].lastEnemy, run.levels[i].lastEnemy);
  }
}

TEST(SceneBalanceRun, AWallStopsTheRun) {
  // Far too slow to beat level 1; one loss is the wall here.
  BalanceRunOptions options = ShortRun(1, 0.2);
  options.maxLossesInRow = 1;
  const BalanceRateResult run = RunBalance(options);
  ASSERT_EQ(run.levels.size(), 1u);
  EXPECT_FALSE(run.levels[0].won);
  EXPECT_EQ(run.levels[0].losses, 1);
  EXPECT_NE(run.stopReason.find("level 1 was lost 1 time in a row"), std::string::npos) << run.stopReason;
}

TEST(SceneBalanceRun, AGivenDataFolderWithASaveIsNotPlayedOver) {
  fl::test::TempFolder folder;
  std::fclose(std::fopen((folder.Path() / "save.data").string().c_str(), "wb"));
  BalanceRunOptions options = ShortRun(1, 3.0);
  options.dataFolder = folder.Path();
  const BalanceRateResult run = RunBalance(options);
  EXPECT_TRUE(run.levels.empty());
  EXPECT_NE(run.stopReason.find("already holds a save"), std::string::npos) << run.stopReason;
}

// The program itself, as a person runs it.
const std::filesystem::path& kProgram = fl::test::ProgramPath();

int RunProgram(const std::string& args, std::string* output) {
  fl::test::ProgramRun run = fl::test::RunProgram("", args);
  *output += run.output;
  return run.exitCode;
}

TEST(SceneBalanceProgram, UsageErrorsAndAOneLevelReport) {
  if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << kProgram << " is not built";
  struct Case {
    const char* args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"--balance --levels 2", "--headless"},
      {"--headless --balance --levels 0", "--levels"},
      {"--headless --balance --frames 10", "--frames"},
      {"--headless --balance --data-dir /tmp/x", "--data-dir"},
      {"--headless --tap-rate 3", "--tap-rate needs --autoplay or --balance"},
      {"--headless --report x.html", "--balance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string output;
    EXPECT_EQ(RunProgram(c.args, &output), 1);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }

  fl::test::TempFolder folder;
  const std::filesystem::path report = folder.Path() / "report.html";
  std::string output;
  ASSERT_EQ(
      RunProgram("--headless --balance --levels 1 --tap-rate 3 --report '" + report.string() + "'", &output),
      0)
      << output;
  // Progress while it runs, then the report.
  EXPECT_NE(output.find("3 taps/s: level 1/1 won in"), std::string::npos) << output;
  EXPECT_NE(output.find("report written to"), std::string::npos) << output;
  const std::string html = fl::Storage::ReadText(report).value_or("");
  EXPECT_TRUE(WellFormed(html));
  EXPECT_EQ(Count(TableOf(html, "levels"), "<tr"), 1 + 1);
}

}  // namespace
