// A real full disk: a tiny in-memory file system, filled up, under the save file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "platform/content/Storage.h"
#include "platform/core/LogCapture.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/GameHarness.h"

namespace {

namespace fs = std::filesystem;
using StandardAssets::SA;
using StandardAssets::SaveFile;

// A missing or unreadable file gives an empty vector, which then fails the decode or the
// comparison in the test.
std::vector<std::uint8_t> ReadSave(const fs::path& folder) {
  return fl::Storage::ReadAll(folder / "save.data").value_or(std::vector<std::uint8_t>{});
}

// Writes to `path` until the file system has no room left; false when it never filled.
bool FillUp(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<char> chunk(4096, 'x');
  bool full = false;
  // The 64 KiB mount holds at most 16 of these 4096-byte chunks. A write that fits only in part
  // still returns a positive count, and the next one fails with ENOSPC.
  for (int i = 0; i < 4096 && !full; ++i)
    if (::write(fd, chunk.data(), chunk.size()) < 0) full = errno == ENOSPC;
  while (!full && ::write(fd, chunk.data(), 1) >= 0) {
  }
  // Read errno before close, which may overwrite it.
  if (!full) full = errno == ENOSPC;
  ::close(fd);
  return full;
}

class CrashFullDisk : public testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp and leaves out the test body, but TearDown still runs, so it
    // needs the flag to know whether there is a mount to undo.
    if (::mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (" << std::strerror(errno)
                   << "); the full-disk check needs root and mount permission";
    mounted = true;
    fl::test::GameHarness::ResetStatics();
    fl::Storage::SetDataFolder(mountPoint.Path());
  }
  void TearDown() override {
    fl::Storage::SetDataFolder({});
    fl::test::GameHarness::ResetStatics();
    // MNT_DETACH takes the mount out of the tree even while something still holds it open. This
    // comes before mountPoint is destroyed, as members outlive TearDown.
    if (mounted) ::umount2(mountPoint.Path().c_str(), MNT_DETACH);
  }
  fl::test::TempFolder mountPoint;
  bool mounted = false;
};

TEST_F(CrashFullDisk, SaveFailsOnceKeepsTheOldFileAndWorksAgainWhenThereIsRoom) {
  fl::LogCapture log;
  SA::Hide::Load();
  ASSERT_TRUE(SA::SaveData);
  SA::SaveData->level = 3;
  SA::Save();
  const auto before = ReadSave(mountPoint.Path());
  ASSERT_TRUE(SaveFile::Decode(before));

  const fs::path filler = mountPoint.Path() / "filler";
  ASSERT_TRUE(FillUp(filler)) << "the tmpfs never reported ENOSPC";

  // Two failing saves in a row, with levels 4 and 5, must log a single error between them.
  SA::SaveData->level = 4;
  SA::Save();
  SA::SaveData->level = 5;
  SA::Save();
  EXPECT_EQ(ReadSave(mountPoint.Path()), before);
  ASSERT_EQ(log.Count(fl::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(std::strerror(ENOSPC)));
  // The exact listing also shows that the failed saves left no temporary file behind.
  EXPECT_EQ(fl::test::TempFolder::EntriesOf(mountPoint.Path()),
            (std::vector<std::string>{"filler", "save.data"}));

  fs::remove(filler);
  // Nothing is set again here: the record in memory still holds level 5, and the freed room alone
  // must let it reach the file.
  SA::Save();
  const auto after = SaveFile::Decode(ReadSave(mountPoint.Path()));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->level, 5);
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("SA: saving progress works again"));
}

}  // namespace
