// Storage faults at every step of a save, in the running game: the old file survives and
// decodes, one error is logged, the game plays on, and the next good save catches up.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "platform/content/Storage.h"
#include "platform/content/StorageFaults.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/GameHarness.h"

namespace {

using fl::StorageStep;
using fl::test::GameHarness;
using StandardAssets::SA;
using StandardAssets::SaveData;
using StandardAssets::SaveFile;
using Bytes = std::vector<std::uint8_t>;

// Fails one step of every replace with one errno while it is on.
class FailingStep : public fl::StorageFaults {
 public:
  FailingStep(StorageStep step, int err) : step_(step), err_(err) {}
  // Returning 0 lets the step go ahead, and any other value is the errno it fails with. The count
  // rises only when a step is really failed, so the test can tell that a save was tried.
  int Inject(StorageStep step) override {
    if (!on || step != step_) return 0;
    ++failures;
    return err_;
  }
  // Turned off late in the test, so the same installed object then lets every step through.
  bool on = true;
  int failures = 0;

 private:
  StorageStep step_;
  int err_;
};

struct FaultCase {
  StorageStep step;
  int err;
};

const char* StepName(StorageStep step) {
  switch (step) {
    case StorageStep::Open:
      return "Open";
    case StorageStep::Write:
      return "Write";
    case StorageStep::Flush:
      return "Flush";
    case StorageStep::Rename:
      return "Rename";
    case StorageStep::FolderFlush:
      return "FolderFlush";
  }
  // Reached only by a value outside the enumerators above, which have no default case so that the
  // compiler can warn when a step is added.
  return "?";
}
const char* ErrName(int err) {
  switch (err) {
    case ENOSPC:
      return "ENOSPC";
    case EIO:
      return "EIO";
    case EROFS:
      return "EROFS";
    case EACCES:
      return "EACCES";
  }
  return "errno";
}
// GoogleTest finds this by argument lookup and prints a failing case as Rename_EIO instead of as
// raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << StepName(c.step) << "_" << ErrName(c.err); }

// Crosses the five steps with the four errnos, 5 * 4 = 20 cases, each a test of its own.
std::vector<FaultCase> AllFaults() {
  std::vector<FaultCase> cases;
  for (StorageStep step : {StorageStep::Open, StorageStep::Write, StorageStep::Flush, StorageStep::Rename,
                           StorageStep::FolderFlush})
    for (int err : {ENOSPC, EIO, EROFS, EACCES}) cases.push_back({step, err});
  return cases;
}

std::optional<Bytes> ReadSave(GameHarness& game) {
  return fl::Storage::ReadAll(game.DataFolder() / "save.data");
}

// Empty both for a missing file and for bytes that do not decode, so one assertion on the result
// covers both.
std::optional<SaveData> Decoded(const std::optional<Bytes>& bytes) {
  if (!bytes) return std::nullopt;
  return SaveFile::Decode(*bytes);
}

int CountContaining(GameHarness& game, fl::LogLevel level, const std::string& text) {
  int n = 0;
  for (const fl::LogEntry& e : game.Logs().Entries())
    if (e.level == level && e.message.find(text) != std::string::npos) ++n;
  return n;
}

class CrashFaults : public testing::TestWithParam<FaultCase> {
 protected:
  // The injector is a local of the test body, so the pointer to it must not outlast the test. A
  // failed assertion leaves the body early, but TearDown still runs and the next case starts
  // without faults.
  void TearDown() override { fl::Storage::SetFaults(nullptr); }
};

TEST_P(CrashFaults, OldFileSurvivesOneErrorIsLoggedTheGameGoesOnAndTheNextSaveCatchesUp) {
  const FaultCase fault = GetParam();
  GameHarness game;
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1); }, 1200));
  game.RunSeconds(1.0);
  ASSERT_TRUE(SA::SaveData);
  ASSERT_FALSE(SA::SaveData->tapTutCompleted) << "the tutorial save below needs a fresh record";

  // A good save before any fault gives the old file that the failing saves must not damage.
  SA::SaveData->money = 40.0f;
  SA::Save();
  const std::optional<Bytes> before = ReadSave(game);
  ASSERT_TRUE(Decoded(before));
  // Later counts are taken as a difference from this one, so errors logged during start-up do not
  // matter.
  const int errorsBefore = game.Logs().Count(fl::LogLevel::Error);

  FailingStep failing(fault.step, fault.err);
  fl::Storage::SetFaults(&failing);

  // The game saves by itself: the fifth tap of the first level completes the tap tutorial.
  StandardAssets::PanelManager::manager->StartGame();
  game.RunFrames(1);
  ASSERT_TRUE(SA::IsGame());
  for (int i = 0; i < 8; ++i) {
    game.Tap({fl::Screen::Width() * 0.5f, fl::Screen::Height() * 0.62f});
    game.RunFrames(3);
  }
  ASSERT_TRUE(SA::SaveData->tapTutCompleted);
  // Without this check the test could pass with no save attempted, since the old file would then
  // survive by itself.
  ASSERT_GE(failing.failures, 1) << "the game did not try to save";
  // A second save under the same fault. At least two saves have now failed, yet the count below
  // allows one error, so repeated failures must stay quiet.
  SA::SaveData->money = 77.0f;
  SA::Save();
  // Copied now because the level runs on for another second and may change the record in memory.
  const SaveData failedRecord = *SA::SaveData;

  // Frames go on and the level keeps running with the record in memory.
  const long long framesBefore = game.Engine().GetClock().FrameCount();
  game.RunSeconds(1.0);
  EXPECT_GT(game.Engine().GetClock().FrameCount(), framesBefore);
  EXPECT_TRUE(game.InScene(1));
  EXPECT_TRUE(SA::IsGame());

  const std::optional<Bytes> during = ReadSave(game);
  ASSERT_TRUE(Decoded(during)) << "the save file must stay readable";
  if (fault.step == StorageStep::FolderFlush) {
    // The rename has happened: the file holds the record of the failed save, which is only
    // not known to be durable.
    EXPECT_EQ(*Decoded(during), failedRecord);
  } else {
    // The other four steps fail before the new file has taken the old name, so the bytes must
    // match exactly, with money still at 40.
    EXPECT_EQ(*during, *before);
    EXPECT_NE(*Decoded(during), *SA::SaveData);  // the record in memory is ahead
  }
  for (const std::string& name : fl::test::TempFolder::EntriesOf(game.DataFolder()))
    EXPECT_EQ(name.find(".save.data.tmp"), std::string::npos) << name << " was left behind";

  EXPECT_EQ(game.Logs().Count(fl::LogLevel::Error) - errorsBefore, 1);
  EXPECT_EQ(CountContaining(game, fl::LogLevel::Error, "SA: could not save progress"), 1);
  // The one error must also carry the system's text for the injected errno, so the log tells the
  // cause.
  EXPECT_EQ(CountContaining(game, fl::LogLevel::Error, std::strerror(fault.err)), 1);

  failing.on = false;
  SA::SaveData->money = 91.0f;
  SA::Save();
  const std::optional<SaveData> after = Decoded(ReadSave(game));
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, *SA::SaveData);
  EXPECT_TRUE(after->tapTutCompleted);
  EXPECT_EQ(CountContaining(game, fl::LogLevel::Info, "SA: saving progress works again"), 1);
  // Recovery is reported at Info level, so the error count stays where the first failure left it.
  EXPECT_EQ(game.Logs().Count(fl::LogLevel::Error) - errorsBefore, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, CrashFaults, testing::ValuesIn(AllFaults()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(StepName(info.param.step)) + "_" + ErrName(info.param.err);
                         });

}  // namespace
