#include <gtest/gtest.h>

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

TEST(LogCapture, SilencesStderrUnlessEchoing) {
  {
    LogCapture silent;
    testing::internal::CaptureStderr();
    Log::Warning("quiet one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  {
    LogCapture echoing(true);
    testing::internal::CaptureStderr();
    Log::Warning("loud one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[warning] loud one\n");
    EXPECT_TRUE(echoing.Contains("loud one"));
  }
}

TEST(LogCapture, SilentInnerCaptureSilencesEvenWithEchoingOuter) {
  LogCapture echoing(true);
  LogCapture silent;
  testing::internal::CaptureStderr();
  Log::Info("x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(echoing.Entries().size(), 1u);
}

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
  EXPECT_EQ(*text, "[info] start\n[error] line one\nline two\n[warning] again\n");
}

TEST(Log, UnopenableFileIsReportedNotFatal) {
  test::TempFolder folder;
  ASSERT_TRUE(Storage::AtomicReplace(folder.Path() / "plain", std::string_view("x")));
  LogCapture capture;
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
  other.join();
  EXPECT_EQ(capture.Count(LogLevel::Info), 500);
  EXPECT_EQ(capture.Count(LogLevel::Warning), 500);
}

}  // namespace
}  // namespace fl
