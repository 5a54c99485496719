/*
 * Tests Storage on real files: which folders it picks, how it reads, and how it replaces and moves
 * files. Table-driven suites run one body over many folder settings, file sizes and failing steps.
 * To reach the inside of AtomicReplace, a test installs a StorageFaults object, which is asked
 * before each step: FailStep answers one step with an errno, and PeekBeforeRename lets every step
 * pass while it looks around. Entries then shows whether a temporary file was left behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/content/Storage.h"
#include "tests/platform/TempFolder.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// Restores the data-folder override and the fault hook after each test.
class StorageTest : public testing::Test {
 protected:
  // Also runs when a failed ASSERT leaves the test body early. The hook is a raw pointer to a
  // local of that body, so it must not stay installed for the next test.
  void TearDown() override {
    Storage::SetFaults(nullptr);
    Storage::SetDataFolder({});
  }
  test::TempFolder folder;
};

struct FolderCase {
  const char* what;
  const char* xdg;       // nullptr: unset
  const char* override;  // nullptr: none
  const char* expected;  // relative to the temp folder; "HOME" stands for the fallback
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// its raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.what; }

class DataFolderResolution : public StorageTest, public testing::WithParamInterface<FolderCase> {};

// The save's, the settings' and the logs' folders follow their own variables and fallbacks;
// one override (--data-dir) stands for all three.
TEST_P(DataFolderResolution, PicksTheRightFolder) {
  struct Kind {
    const char* variable;
    fs::path fallback;  // below HOME
    fs::path (*folder)();
  };
  const auto& c = GetParam();
  for (const Kind& kind : {Kind{"XDG_DATA_HOME", fs::path(".local") / "share", &Storage::DataFolder},
                           Kind{"XDG_CONFIG_HOME", ".config", &Storage::ConfigFolder},
                           Kind{"XDG_STATE_HOME", fs::path(".local") / "state", &Storage::StateFolder}}) {
    SCOPED_TRACE(kind.variable);
    std::string home = (folder / "home").string();
    // An absolute value is moved below the temp folder by joining strings, since path's own /
    // would drop the left side when the right is absolute. Relative and empty values pass through
    // unchanged.
    std::string xdg = c.xdg && c.xdg[0] == '/' ? (folder.Path().string() + c.xdg) : (c.xdg ? c.xdg : "");
    test::ScopedEnv homeEnv("HOME", home.c_str());
    // All three are cleared first so that the caller's own environment cannot leak in; only then
    // is the one under test set. The guards undo this in reverse order, which brings back the
    // original values.
    test::ScopedEnv clearData("XDG_DATA_HOME", nullptr);
    test::ScopedEnv clearConfig("XDG_CONFIG_HOME", nullptr);
    test::ScopedEnv clearState("XDG_STATE_HOME", nullptr);
    // Tests c.xdg rather than the xdg string, because an unset variable and an empty one are
    // separate cases and both have an empty string here.
    test::ScopedEnv xdgEnv(kind.variable, c.xdg ? xdg.c_str() : nullptr);
    // An empty path means no override.
    Storage::SetDataFolder(c.override ? folder / c.override : fs::path());

    // For XDG_CONFIG_HOME the fallback comes to home/.config/fistline. Other cases name the full
    // relative result themselves.
    fs::path expected =
        std::string(c.expected) == "HOME" ? fs::path(home) / kind.fallback / "fistline" : folder / c.expected;
    EXPECT_EQ(kind.folder(), expected) << c.what;
  }
}

// An XDG value gets "fistline" appended, giving xdg/fistline, but an override is used exactly as
// given.
INSTANTIATE_TEST_SUITE_P(Table, DataFolderResolution,
                         testing::Values(FolderCase{"xdg unset", nullptr, nullptr, "HOME"},
                                         FolderCase{"xdg absolute", "/xdg", nullptr, "xdg/fistline"},
                                         FolderCase{"xdg relative is ignored", "relative/xdg", nullptr,
                                                    "HOME"},
                                         FolderCase{"xdg empty is ignored", "", nullptr, "HOME"},
                                         FolderCase{"override beats xdg", "/xdg", "given", "given"},
                                         FolderCase{"override beats home", nullptr, "given", "given"}));

TEST_F(StorageTest, ClearingTheOverrideGoesBackToTheEnvironment) {
  test::ScopedEnv xdg("XDG_DATA_HOME", (folder.Path() / "xdg").c_str());
  Storage::SetDataFolder(folder / "given");
  Storage::SetDataFolder({});
  EXPECT_EQ(Storage::DataFolder(), folder / "xdg" / "fistline");
}

TEST_F(StorageTest, EnsureDataFolderCreatesIt) {
  Storage::SetDataFolder(folder / "a" / "b" / "fistline");
  std::string error;
  ASSERT_TRUE(Storage::EnsureDataFolder(&error)) << error;
  EXPECT_TRUE(fs::is_directory(folder / "a" / "b" / "fistline"));
  // A second call on an existing folder succeeds too, and the error argument may be left out.
  EXPECT_TRUE(Storage::EnsureDataFolder());
}

TEST_F(StorageTest, EnsureDataFolderFailsWhereAFileIsInTheWay) {
  ASSERT_TRUE(Storage::AtomicReplace(folder / "file", std::string_view("x")));
  // Asks for a folder below a regular file, which cannot be created. The message must name the
  // path.
  Storage::SetDataFolder(folder / "file" / "fistline");
  std::string error;
  EXPECT_FALSE(Storage::EnsureDataFolder(&error));
  EXPECT_NE(error.find("fistline"), std::string::npos) << error;
}

TEST_F(StorageTest, ReadingAMissingFileSaysWhich) {
  std::string error;
  EXPECT_FALSE(Storage::Exists(folder / "nothing.json"));
  EXPECT_FALSE(Storage::ReadAll(folder / "nothing.json", &error));
  EXPECT_NE(error.find("nothing.json"), std::string::npos) << error;
  EXPECT_FALSE(Storage::ReadText(folder.Path(), &error));  // a folder is not a file
}

class ReadBack : public StorageTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(ReadBack, GivesEveryByteOfTheFile) {
  std::vector<std::uint8_t> bytes(GetParam());
  // 7 and 256 share no factor, so the bytes run through all 256 values (3, 10, 17 and so on)
  // before repeating, and lost or shifted bytes show up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const fs::path target = folder / "file.bin";
  ASSERT_TRUE(Storage::AtomicReplace(target, std::span<const std::uint8_t>(bytes)));
  // For size 0 this must be a successful read of nothing, not a failure.
  EXPECT_EQ(Storage::ReadAll(target), bytes);
  EXPECT_EQ(Storage::ReadText(target)->size(), bytes.size());
}

// Covers the empty file, both sides of 65536, and a size several times larger.
INSTANTIATE_TEST_SUITE_P(Sizes, ReadBack, testing::Values(0, 1, 65535, 65536, 65537, 300000));

TEST_F(StorageTest, AFileThatGivesMoreThanItsSizeSaysIsReadWhole) {
  // Kernel files report a size of 0 and still have contents.
  auto text = Storage::ReadText("/proc/self/status");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Name:"), std::string::npos);
}

TEST_F(StorageTest, AtomicReplaceWritesNewAndReplacesOldFiles) {
  fs::path target = folder / "save.json";
  std::string error;
  ASSERT_TRUE(Storage::AtomicReplace(target, std::string_view("first"), &error)) << error;
  EXPECT_EQ(Storage::ReadText(target), "first");

  std::vector<std::uint8_t> bytes(1 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
  ASSERT_TRUE(Storage::AtomicReplace(target, std::span<const std::uint8_t>(bytes), &error)) << error;
  EXPECT_EQ(Storage::ReadAll(target), bytes);
  // Entries lists dot files as well, so a forgotten temporary would fail this.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"save.json"});
}

TEST_F(StorageTest, AtomicReplaceIntoAMissingFolderFails) {
  std::string error;
  EXPECT_FALSE(Storage::AtomicReplace(folder / "absent" / "save.json", std::string_view("x"), &error));
  // The message must carry both the step that failed and the system's reason.
  EXPECT_NE(error.find("open"), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
}

// Fails one chosen step with a chosen errno.
struct FailStep : StorageFaults {
  FailStep(StorageStep step, int err) : step(step), err(err) {}
  // Zero lets the step go ahead; another value makes it fail with that errno.
  int Inject(StorageStep s) override { return s == step ? err : 0; }
  StorageStep step;
  int err;
};

struct FaultCase {
  StorageStep step;
  int err;
  const char* stepWord;
  bool newContentsInPlace;  // only once the rename has happened
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.stepWord << " fails"; }

class AtomicReplaceFault : public StorageTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(AtomicReplaceFault, LeavesOldFileAndNoTemporary) {
  const auto& c = GetParam();
  fs::path target = folder / "save.json";
  // The old file is written before the hook is installed, or this call would fail as well.
  ASSERT_TRUE(Storage::AtomicReplace(target, std::string_view("old contents")));

  FailStep faults(c.step, c.err);
  Storage::SetFaults(&faults);
  std::string error;
  EXPECT_FALSE(Storage::AtomicReplace(target, std::string_view("new contents"), &error));
  Storage::SetFaults(nullptr);

  // A failed folder flush comes after the rename, so the call returns false although the new
  // contents are already in place. A false result alone does not mean the old file is still there.
  EXPECT_EQ(Storage::ReadText(target), c.newContentsInPlace ? "new contents" : "old contents");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"save.json"});
  EXPECT_NE(error.find(c.stepWord), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
  EXPECT_NE(error.find("save.json"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(EachStep, AtomicReplaceFault,
                         testing::Values(FaultCase{StorageStep::Open, EACCES, "open", false},
                                         FaultCase{StorageStep::Write, ENOSPC, "write", false},
                                         FaultCase{StorageStep::Flush, EIO, "flush", false},
                                         FaultCase{StorageStep::Rename, EROFS, "rename", false},
                                         FaultCase{StorageStep::FolderFlush, EIO, "folder flush", true}));

// "folder flush" contains "flush", so the table above would accept the wrong step name for a
// failed Flush; this test rules that out. The search is case-sensitive, so "FolderFlush" from the
// test's name in the temp path does not match.
TEST_F(StorageTest, FlushFailureIsNotReportedAsFolderFlush) {
  fs::path target = folder / "save.json";
  FailStep faults(StorageStep::Flush, EIO);
  Storage::SetFaults(&faults);
  std::string error;
  EXPECT_FALSE(Storage::AtomicReplace(target, std::string_view("x"), &error));
  EXPECT_EQ(error.find("folder"), std::string::npos) << error;
  // With no old file to keep, a failed replace must leave nothing at all.
  EXPECT_TRUE(folder.Entries().empty());
}

// Looks at the folder in the middle of a replace, just before the rename.
struct PeekBeforeRename : StorageFaults {
  // Keeps a reference, so the folder must outlive this object.
  explicit PeekBeforeRename(const test::TempFolder& f) : folder(f) {}
  int Inject(StorageStep s) override {
    steps.push_back(s);
    // The hook is asked before the rename takes place, so the temporary is complete and the target
    // still holds its old contents.
    if (s == StorageStep::Rename) {
      entries = folder.Entries();
      targetBefore = Storage::ReadText(folder / "save.json").value_or("");
    }
    return 0;
  }
  const test::TempFolder& folder;
  std::vector<StorageStep> steps;
  std::vector<std::string> entries;
  std::string targetBefore;
};

TEST_F(StorageTest, TemporaryFileIsHiddenBesideTheTargetUntilTheRename) {
  fs::path target = folder / "save.json";
  // Written before the hook is installed, so that steps records just the second replace.
  ASSERT_TRUE(Storage::AtomicReplace(target, std::string_view("old")));
  PeekBeforeRename peek(folder);
  Storage::SetFaults(&peek);
  ASSERT_TRUE(Storage::AtomicReplace(target, std::string_view("new")));

  // The process id is part of the temporary's name. The leading dot sorts before "s", so it comes
  // first in the sorted entries. Lying in the target's own folder keeps the rename within one file
  // system.
  std::string temp = ".save.json.tmp-" + std::to_string(::getpid());
  EXPECT_EQ(peek.entries, (std::vector<std::string>{temp, "save.json"}));
  EXPECT_EQ(peek.targetBefore, "old");
  EXPECT_EQ(peek.steps, (std::vector<StorageStep>{StorageStep::Open, StorageStep::Write, StorageStep::Flush,
                                                  StorageStep::Rename, StorageStep::FolderFlush}));
  EXPECT_EQ(Storage::ReadText(target), "new");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"save.json"});
}

TEST_F(StorageTest, MoveReplacesTheDestination) {
  ASSERT_TRUE(Storage::AtomicReplace(folder / "a", std::string_view("from a")));
  ASSERT_TRUE(Storage::AtomicReplace(folder / "b", std::string_view("from b")));
  std::string error;
  ASSERT_TRUE(Storage::Move(folder / "a", folder / "b", &error)) << error;
  EXPECT_FALSE(Storage::Exists(folder / "a"));
  EXPECT_EQ(Storage::ReadText(folder / "b"), "from a");

  // The source went away with the first move, so this one fails with ENOENT.
  EXPECT_FALSE(Storage::Move(folder / "a", folder / "c", &error));
  EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
}

}  // namespace
}  // namespace fl
