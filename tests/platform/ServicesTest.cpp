/*
 * Checks that analytics, app-event and haptics calls reach the receiver installed in Services and
 * are written or kept faithfully. The fixture points Storage's data folder into a fresh temp
 * folder, so a default-constructed JsonLinesSink writes analytics.jsonl there and Lines reads it
 * back for comparison. Services and the data folder are shared by the whole process, so TearDown
 * puts both back after each fixture test. The recorder test swaps in in-memory receivers instead
 * and inspects them through raw pointers while Services owns them.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/content/Storage.h"
#include "platform/core/LogCapture.h"
#include "platform/services/JsonLinesSink.h"
#include "platform/services/ServiceRecorders.h"
#include "platform/services/Services.h"
#include "tests/platform/TempFolder.h"

namespace fl {
namespace {

// A file that cannot be read gives no lines, just like an empty one, so the size checks also catch
// a sink that wrote nothing. A closing newline adds no extra entry: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(Storage::ReadText(file).value_or(""));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ServicesTest : public testing::Test {
 protected:
  void SetUp() override { Storage::SetDataFolder(folder / "data"); }
  void TearDown() override {
    Services::ResetToDefaults();
    Storage::SetDataFolder({});
  }
  test::TempFolder folder;
};

TEST(FieldMap, KeepsInsertionOrderAndReplacesInPlace) {
  FieldMap fields;
  fields.Add("zeta", 1);
  fields.Add("alpha", std::string("x"));
  // Set on a known key changes the value and keeps its place, so zeta stays first with 5; on a new
  // key it appends, so mid goes last and the size is 3.
  fields.Set("zeta", 5);
  fields.Set("mid", FieldValue{});
  ASSERT_EQ(fields.size(), 3u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : fields) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
  ASSERT_NE(fields.Find("zeta"), nullptr);
  EXPECT_EQ(ToText(*fields.Find("zeta")), "5");
  EXPECT_EQ(ToText(*fields.Find("alpha")), "x");
  // A present but empty value turns into empty text, while an absent key gives a null pointer;
  // callers can tell the two apart.
  EXPECT_EQ(ToText(*fields.Find("mid")), "");
  EXPECT_EQ(fields.Find("beta"), nullptr);
  EXPECT_EQ(ToText(FieldValue(-42)), "-42");
}

TEST_F(ServicesTest, JsonLinesSinkWritesOneOrderedLinePerCall) {
  JsonLinesSink sink;
  FieldMap fields;
  fields.Add("zeta", 3);
  fields.Add("alpha", std::string("punch"));
  // One sink serves both interfaces: Initialize without arguments is logged as analytics, the
  // overload with an app id and locale as appEvents.
  sink.Initialize();
  sink.ProgressionEvent(ProgressionStatus::Complete, "levelComplete_0001");
  sink.DesignEvent("upgrade", fields);
  sink.Initialize("app-123", "en_US");
  sink.AppEvent("levelStart", fields);

  // Comparing whole lines pins the key order too: zeta must stay before alpha, as inserted, and
  // numbers must stay unquoted.
  EXPECT_EQ(
      Lines(folder / "data" / "analytics.jsonl"),
      (std::vector<std::string>{
          R"({"service":"analytics","call":"initialize"})",
          R"({"service":"analytics","call":"progression","status":"Complete","name":"levelComplete_0001"})",
          R"({"service":"analytics","call":"design","name":"upgrade","fields":{"zeta":3,"alpha":"punch"}})",
          R"({"service":"appEvents","call":"initialize","appId":"app-123","locale":"en_US"})",
          R"({"service":"appEvents","call":"event","name":"levelStart","params":{"zeta":3,"alpha":"punch"}})",
      }));
}

TEST_F(ServicesTest, JsonLinesSinkAppendsToAnExistingFile) {
  // AtomicReplace does not create missing folders, so the data folder has to exist before the
  // earlier line is planted.
  ASSERT_TRUE(Storage::EnsureDataFolder());
  ASSERT_TRUE(
      Storage::AtomicReplace(folder / "data" / "analytics.jsonl", std::string_view("{\"earlier\":1}\n")));
  JsonLinesSink sink;
  sink.ProgressionEvent(ProgressionStatus::Fail, "levelFail_0002");
  auto lines = Lines(folder / "data" / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{\"earlier\":1}");
  EXPECT_NE(lines[1].find("\"status\":\"Fail\""), std::string::npos);
}

TEST_F(ServicesTest, JsonLinesSinkWarnsOnceWhenItCannotWrite) {
  ASSERT_TRUE(Storage::AtomicReplace(folder / "blocker", std::string_view("a file, not a folder")));
  // The parent of this path is a regular file, so the log can be neither opened nor created. Five
  // failed calls must give one warning in total, not one each.
  JsonLinesSink sink(folder / "blocker" / "analytics.jsonl");
  LogCapture capture;
  for (int i = 0; i < 5; ++i) sink.ProgressionEvent(ProgressionStatus::Start, "levelStart_0001");
  EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(capture.Contains("analytics.jsonl"));
}

TEST_F(ServicesTest, JsonLinesSinkSurvivesInvalidUtf8) {
  JsonLinesSink sink;
  LogCapture capture;
  // The byte 0xff never occurs in valid UTF-8. The event must still produce its line, and without
  // a warning.
  sink.ProgressionEvent(ProgressionStatus::Start, std::string("bad\xff name"));
  EXPECT_EQ(Lines(folder / "data" / "analytics.jsonl").size(), 1u);
  EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
}

TEST_F(ServicesTest, DefaultsAreLazySinksAndNoHaptics) {
  Services::ResetToDefaults();
  EXPECT_NE(dynamic_cast<JsonLinesSink*>(&Services::Analytics()), nullptr);
  EXPECT_NE(dynamic_cast<JsonLinesSink*>(&Services::AppEvents()), nullptr);
  EXPECT_FALSE(Services::Haptics().Available());
  // Has no expectation of its own: a pulse without haptics just has to return normally.
  Services::Haptics().Pulse(6);

  Services::Analytics().ProgressionEvent(ProgressionStatus::Start, "levelStart_0001");
  Services::AppEvents().AppEvent("levelStart", {});
  auto lines = Lines(folder / "data" / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], R"({"service":"appEvents","call":"event","name":"levelStart","params":{}})");
}

TEST_F(ServicesTest, RecordersCaptureCopiesOfWhatWasSent) {
  auto analytics = std::make_unique<RecordingAnalytics>();
  auto appEvents = std::make_unique<RecordingAppEvents>();
  auto haptics = std::make_unique<RecordingHaptics>();
  // Taken before the moves below, which leave the unique_ptrs null.
  RecordingAnalytics* a = analytics.get();
  RecordingAppEvents* e = appEvents.get();
  RecordingHaptics* h = haptics.get();
  Services::SetAnalytics(std::move(analytics));
  Services::SetAppEvents(std::move(appEvents));
  Services::SetHaptics(std::move(haptics));

  {
    std::string name = "levelComplete_0003";
    FieldMap fields;
    fields.Add("level", 3);
    Services::Analytics().ProgressionEvent(ProgressionStatus::Complete, name);
    Services::Analytics().DesignEvent("upgrade", fields);
    Services::AppEvents().Initialize("app", "de_DE");
    Services::AppEvents().AppEvent("levelStart", fields);
    // Overwrites the characters at the same length, then the block's end destroys name and fields.
    // A recorder that had kept a view or reference instead of a copy would not show the original
    // values below.
    name.assign(name.size(), '#');
  }
  Services::Haptics().Pulse(4);

  ASSERT_EQ(a->calls.size(), 2u);
  EXPECT_EQ(a->calls[0].kind, RecordingAnalytics::CallKind::Progression);
  EXPECT_EQ(a->calls[0].status, ProgressionStatus::Complete);
  EXPECT_EQ(a->calls[0].name, "levelComplete_0003");
  EXPECT_EQ(a->calls[1].kind, RecordingAnalytics::CallKind::Design);
  ASSERT_NE(a->calls[1].fields.Find("level"), nullptr);
  EXPECT_EQ(ToText(*a->calls[1].fields.Find("level")), "3");

  ASSERT_EQ(e->calls.size(), 2u);
  EXPECT_EQ(e->calls[0].appId, "app");
  EXPECT_EQ(e->calls[0].locale, "de_DE");
  EXPECT_EQ(e->calls[1].name, "levelStart");
  EXPECT_EQ(e->calls[1].params.size(), 1u);

  EXPECT_EQ(h->pulses, std::vector<int>{4});
  EXPECT_TRUE(Services::Haptics().Available());
  EXPECT_FALSE(Storage::Exists(folder / "data" / "analytics.jsonl"));

  // Null brings the default sink back rather than leaving no receiver. It comes last because the
  // checks through a need the recorder still installed.
  Services::SetAnalytics(nullptr);
  EXPECT_NE(dynamic_cast<JsonLinesSink*>(&Services::Analytics()), nullptr);
}

}  // namespace
}  // namespace fl
