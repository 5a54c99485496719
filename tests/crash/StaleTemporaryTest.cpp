// Temporary files that a killed save leaves next to the save file are cleared at the next start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "platform/content/Storage.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/GameHarness.h"

namespace {

namespace fs = std::filesystem;
using StandardAssets::SA;

void Touch(const fs::path& path, const std::string& text = "partial") { std::ofstream(path) << text; }

// The id of a process that has ended.
pid_t EndedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class CrashStaleTemporaries : public testing::Test {
 protected:
  void SetUp() override {
    fl::test::GameHarness::ResetStatics();
    fl::Storage::SetDataFolder(data.Path());
  }
  void TearDown() override {
    fl::Storage::SetDataFolder({});
    fl::test::GameHarness::ResetStatics();
  }
  fl::test::TempFolder data;
};

TEST_F(CrashStaleTemporaries, StartRemovesTheDeadOnesAndKeepsEverythingElse) {
  const std::string dead = ".save.data.tmp-" + std::to_string(EndedProcess());
  const std::string live = ".save.data.tmp-" + std::to_string(::getppid());  // the parent runs on
  const std::vector<std::string> keep = {live, ".save.data.tmp-12x", ".other.data.tmp-1", "save.data.tmp-1"};
  Touch(data / dead);
  for (const std::string& name : keep) Touch(data / name);

  SA::Hide::Load();
  EXPECT_FALSE(fs::exists(data / dead));
  for (const std::string& name : keep) EXPECT_TRUE(fs::exists(data / name)) << name;

  // A later save is unaffected by what was kept.
  SA::SaveData->level = 8;
  SA::Save();
  auto bytes = fl::Storage::ReadAll(data / "save.data");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(StandardAssets::SaveFile::Decode(*bytes).value_or(StandardAssets::SaveData()).level, 8);
}

}  // namespace
