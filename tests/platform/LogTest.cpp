/*
 * Tests where a log message ends up: in captures, on stderr and in the log file. Log is
 * process-wide, so a test that sets a file or the verbose flag resets it before it ends, and a
 * LogCapture works for as long as its scope lasts. Passing an empty path to SetFile stops the file
 * output, which the tests do before they read the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <thread>

#include "platform/content/Storage.h"
#include "platform/core/Log.h"
#include "platform/core/LogCapture.h"
#include "tests/platform/TempFolder.h"

namespace fl {
namespace {

TEST(LogCapture, RecordsLevelsAndTexts) {
  LogCapture capture;
  Log::Info("loaded SettingsData");
  Log::Warning("missing clip punch_3");
  Log::Error("bad level file");
  Log::Warning("second warning");

  ASSERT_EQ(capture.Entries().size(), 4u);
  EXPECT_EQ(capture.Entries()[1].level, LogLevel::Warning);
  EXPECT_EQ(capture.Entries()[1].message, "missing clip punch_3");
  EXPECT_EQ(capture.Count(LogLevel::Info), 1);
  EXPECT_EQ(capture.Count(LogLevel::Warning), 2);
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  EXPECT_TRUE(capture.Contains("punch_3"));
  EXPECT_FALSE(capture.Contains("punch_4"));

  capture.Clear();
  EXPECT_TRUE(capture.Entries().empty());
  EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
}

// A message goes to each living capture, not just the innermost, so outer also holds "during" and
// ends with three entries.
TEST(LogCapture, NestedCapturesEachRecordWhileAlive) {
  LogCapture outer;
  Log::Info("before");
  {
    LogCapture inner;
    Log::Info("during");
    EXPECT_EQ(inner.Entries().size(), 1u);
    EXPECT_TRUE(inner.Contains("during"));
  }
  Log::Info("after");
  ASSERT_EQ(outer.Entries().size(), 3u);
  EXPECT_EQ(outer.Entries()[2].message, "after");
}

// The UTC time each line starts with.
const std::string kStamp = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z ";

TEST(LogCapture, SilencesStderrUnlessEchoing) {
  {
    LogCapture silent;
    // GoogleTest redirects stderr from here until GetCapturedStderr, which has to follow before
    // another redirect may begin. The separate scopes matter as well: a silent capture still alive
    // would silence the echoing one.
    testing::internal::CaptureStderr();
    Log::Warning("quiet one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  {
    LogCapture echoing(true);
    testing::internal::CaptureStderr();
    Log::Warning("loud one");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(err, std::regex(kStamp + "\\[warning\\] loud one\n"))) << err;
    EXPECT_TRUE(echoing.Contains("loud one"));
  }
}

// One silent capture is enough to keep stderr quiet, but the echoing one still records the
// message.
TEST(LogCapture, SilentInnerCaptureSilencesEvenWithEchoingOuter) {
  LogCapture echoing(true);
  LogCapture silent;
  testing::internal::CaptureStderr();
  Log::Info("x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(echoing.Entries().size(), 1u);
}

// SetFile creates the missing folders and appends to a file that exists. A message of two lines
// gets one prefix, on its first line. The pattern must match the whole text, so the warning logged
// between the two openings would break it.
TEST(Log, FileGetsPrefixedLinesAndIsAppendedAcrossReopens) {
  test::TempFolder folder;
  auto file = folder.Path() / "logs" / "nested" / "fistline.log";
  LogCapture quiet;

  Log::SetFile(file);
  Log::Info("start");
  Log::Error("line one\nline two");
  Log::SetFile({});
  Log::Warning("not in the file");
  Log::SetFile(file);
  Log::Warning("again");
  Log::SetFile({});

  auto text = Storage::ReadText(file);
  ASSERT_TRUE(text);
  EXPECT_TRUE(std::regex_match(
      *text, std::regex(kStamp + "\\[info\\] start\n" + kStamp + "\\[error\\] line one\nline two\n" + kStamp +
                        "\\[warning\\] again\n")))
      << *text;
}

TEST(Log, UnopenableFileIsReportedNotFatal) {
  test::TempFolder folder;
  ASSERT_TRUE(Storage::AtomicReplace(folder.Path() / "plain", std::string_view("x")));
  LogCapture capture;
  // "plain" is a regular file, so no path below it can be opened.
  Log::SetFile(folder.Path() / "plain" / "log.txt");
  Log::Info("still logged");
  Log::SetFile({});
  EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(capture.Contains("still logged"));
}

TEST(Log, WritesFromAnotherThreadAreAllRecorded) {
  LogCapture capture;
  std::thread other([] {
    for (int i = 0; i < 500; ++i) Log::Info("audio");
  });
  for (int i = 0; i < 500; ++i) Log::Warning("main");
  // Joined before counting, so that both loops are complete.
  other.join();
  EXPECT_EQ(capture.Count(LogLevel::Info), 500);
  EXPECT_EQ(capture.Count(LogLevel::Warning), 500);
}

// Uses no LogCapture, since a silent one would keep stderr empty.
TEST(Log, StderrShowsInformationOnlyWhenVerbose) {
  testing::internal::CaptureStderr();
  Log::Info("quiet info");
  Log::Warning("shown warning");
  Log::SetVerbose(true);
  Log::Info("verbose info");
  Log::SetVerbose(false);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("quiet info"), std::string::npos) << err;
  EXPECT_NE(err.find("[warning] shown warning"), std::string::npos) << err;
  EXPECT_NE(err.find("[info] verbose info"), std::string::npos) << err;
}

TEST(Log, FileIsCappedWithOneOlderGenerationAndGivesWay) {
  test::TempFolder folder;
  const auto file = folder.Path() / "fistline.log";
  LogCapture quiet;
  Log::SetFile(file);
  const std::string line(1000, 'x');
  // Writes at least three times the cap, and prefixes come on top. Two files hold at most twice
  // the cap, so the oldest lines must be dropped.
  for (long long written = 0; written < 3 * Log::kMaxFileBytes; written += 1000) Log::Info(line);
  Log::SetFile({});
  std::error_code ec;
  EXPECT_LE(static_cast<long long>(std::filesystem::file_size(file, ec)), Log::kMaxFileBytes);
  EXPECT_LE(static_cast<long long>(std::filesystem::file_size(folder.Path() / "fistline.log.1", ec)),
            Log::kMaxFileBytes);
  // Shows that both files exist, which the sizes alone do not: on failure file_size returns the
  // largest unsigned value, which becomes -1 in the cast and passes as small.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"fistline.log", "fistline.log.1"}));
  Log::SetFile(file);
  // Called while the file is set: it empties the current file and removes the older one.
  EXPECT_TRUE(Log::GiveWay());
  Log::SetFile({});
  EXPECT_EQ(std::filesystem::file_size(file, ec), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "fistline.log.1"));
}

// Opening a FIFO for writing normally blocks until a reader comes, so a logger that opened it
// could hang here. Following the link would append to the target, whose text is compared at the
// end.
TEST(Log, SymbolicLinksAndSpecialFilesAreNotFollowedOrOpened) {
  test::TempFolder folder;
  const auto target = folder.Path() / "elsewhere.txt";
  ASSERT_TRUE(Storage::AtomicReplace(target, std::string_view("kept\n")));
  const auto link = folder.Path() / "fistline.log";
  std::filesystem::create_symlink(target, link);
  const auto fifo = folder.Path() / "fifo.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const auto& path : {link, fifo}) {
    // Made anew for each path, so the count of one warning belongs to that path alone.
    LogCapture capture;
    Log::SetFile(path);
    Log::Info("must not land anywhere");
    Log::SetFile({});
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1) << path;
  }
  EXPECT_EQ(*Storage::ReadText(target), "kept\n");
}

}  // namespace
}  // namespace fl
