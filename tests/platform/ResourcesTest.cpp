/*
 * Checks that JSON content loads by name from one folder, that files read in advance behave like
 * plain loads, and that typed field reads give values, fallbacks or exact error texts. The loading
 * tests share a fixture that writes real files into a temp folder and points Resources at it. That
 * folder setting is static, so it has to be set before a test body and cleared after it. The field
 * tests need no disk: they wrap parsed JSON in a ContentReader, read from it, and then look at its
 * error state.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/content/ContentReader.h"
#include "platform/content/ProgramFiles.h"
#include "platform/content/Resources.h"
#include "platform/content/Storage.h"
#include "tests/platform/TempFolder.h"

namespace fl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A content folder inside a temp folder, with a file just outside it that no name may reach.
class ResourcesTest : public testing::Test {
 protected:
  // Puts three .json files in the content folder; the read-ahead tests count on exactly that
  // number, so another file here changes their expected values. The subfolder is made before the
  // file that goes into it.
  void SetUp() override {
    content = folder / "content";
    fs::create_directories(content / "Levels");
    Write(content / "SettingsData.json", R"({"otherSettings": {"fadeTime": 0.5}})");
    Write(content / "Levels" / "Level 7.json", R"({"enemies": 12})");
    // The trailing comma is invalid JSON in a file that can be read, so a load fails in parsing
    // and not in finding the file.
    Write(content / "Broken.json", R"({"enemies": 12,})");
    Write(folder / "secret.json", R"({"secret": true})");
    Resources::SetContentFolder(content);
  }
  // Resources keeps the folder beyond the life of one fixture; without the reset the next user
  // would inherit a path into this test's temp folder.
  void TearDown() override { Resources::SetContentFolder({}); }

  // A failed ASSERT leaves only this helper, not the calling test, which goes on with the failure
  // recorded. Tests also call it to overwrite a file partway through.
  static void Write(const fs::path& path, std::string_view text) {
    ASSERT_TRUE(Storage::AtomicReplace(path, text));
  }

  test::TempFolder folder;
  fs::path content;
};

TEST_F(ResourcesTest, LoadsByNameIncludingSubfolders) {
  EXPECT_TRUE(Resources::Exists("SettingsData"));
  EXPECT_TRUE(Resources::Exists("Levels/Level 7"));
  EXPECT_FALSE(Resources::Exists("Levels/Level 8"));

  std::string error;
  // Names carry no extension and use a forward slash for subfolders, while the messages name the
  // real file with .json added.
  auto level = Resources::LoadJson("Levels/Level 7", &error);
  ASSERT_TRUE(level) << error;
  EXPECT_EQ((*level)["enemies"], 12);
}

TEST_F(ResourcesTest, MissingAndBrokenFilesNameTheFile) {
  std::string error;
  EXPECT_FALSE(Resources::LoadJson("Levels/Level 8", &error));
  EXPECT_NE(error.find("Level 8.json"), std::string::npos) << error;

  EXPECT_FALSE(Resources::LoadJson("Broken", &error));
  EXPECT_NE(error.find("Broken.json"), std::string::npos) << error;
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

// Takes the whole fixture along, so that a name such as "../secret" points at a file that does
// exist outside the content folder. A rejection then cannot be mistaken for a missing file.
class EscapingName : public ResourcesTest, public testing::WithParamInterface<const char*> {};

// The name check, the existence check and the load must agree, and the load must also explain
// itself in the error text.
TEST_P(EscapingName, IsRejected) {
  const char* name = GetParam();
  EXPECT_FALSE(Resources::IsValidName(name));
  EXPECT_FALSE(Resources::Exists(name));
  std::string error;
  EXPECT_FALSE(Resources::LoadJson(name, &error));
  EXPECT_FALSE(error.empty());
}

// The names climb out directly, climb out after entering a real subfolder, are absolute (which
// replaces the base when std::filesystem joins paths), are empty, or end in a slash and so name no
// file.
INSTANTIATE_TEST_SUITE_P(Names, EscapingName,
                         testing::Values("../secret", "Levels/../../secret", "..", "/etc/passwd", "",
                                         "Levels/"));

TEST_F(ResourcesTest, ContentFolderFallsBackToEnvironmentThenBesideTheProgram) {
  // The folder set by the fixture would win over both fallbacks, so it is cleared first.
  Resources::SetContentFolder({});
  {
    // The folder "elsewhere" is never created, yet it is expected back: the variable's value is
    // taken without asking whether it exists. The inner block ends the setting before the next
    // step.
    test::ScopedEnv env("FISTLINE_CONTENT", (folder / "elsewhere").c_str());
    EXPECT_EQ(Resources::ContentFolder(), folder / "elsewhere");
  }
  // A value from the surrounding environment would win over the program's folder, as just shown,
  // so none may be visible from here on.
  test::ScopedEnv unset("FISTLINE_CONTENT", nullptr);
  // This test program runs from the build folder, whose content/ leads to the authored files.
  EXPECT_EQ(ProgramFiles::ProgramFolder(), fs::path(FL_BUILD_DIR));
  EXPECT_EQ(Resources::ContentFolder(), fs::path(FL_BUILD_DIR) / "content");
  EXPECT_TRUE(Resources::Exists("SettingsData"));
  EXPECT_EQ(ProgramFiles::FontFile(), fs::path(FL_BUILD_DIR) / "fonts" / "ui.ttf");
}

// Where the program's files are found from the program's folder: an installed prefix first,
// then a build folder, else nowhere.
TEST_F(ResourcesTest, ProgramFilesAreFoundFromAnInstalledPrefixThenTheBuildFolder) {
  struct Case {
    const char* name;
    // Whether content sits under share/fistline, and whether it sits beside the program in bin.
    bool installed, built;
    const char* expected;  // relative to the case's folder; "" for none
  };
  for (const Case& c : {Case{"installed", true, false, "share/fistline"}, Case{"built", false, true, "bin"},
                        Case{"both", true, true, "share/fistline"}, Case{"neither", false, false, ""}}) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder, so what one case creates cannot be found by the next.
    const fs::path prefix = folder / c.name;
    fs::create_directories(prefix / "bin");
    if (c.installed) fs::create_directories(prefix / "share" / "fistline" / "content");
    if (c.built) fs::create_directories(prefix / "bin" / "content");
    // A file named content is not a content folder.
    if (!c.built) Write(prefix / "bin" / "content", "");
    // The search starts at the program's folder and yields the parent of content, not content
    // itself: for "installed" it starts at installed/bin and gives installed/share/fistline.
    const fs::path found = ProgramFiles::FindRoot(prefix / "bin");
    // An empty expected string means an empty path; without this test the join would give the
    // case's folder instead.
    EXPECT_EQ(found, *c.expected ? (prefix / c.expected).lexically_normal() : fs::path());
  }
  // An unknown program folder must give no root, not one relative to the working directory.
  EXPECT_EQ(ProgramFiles::FindRoot({}), fs::path());
}

TEST_F(ResourcesTest, AFileReadAheadServesItsFirstLoadAndLaterLoadsReadItAgain) {
  Resources::ReadAheadAll();
  // SettingsData, Level 7 and Broken are waiting. The broken file counts too, and the file outside
  // the content folder does not.
  EXPECT_EQ(Resources::ReadAheadWaiting(), 3);
  std::string error;
  auto first = Resources::LoadJson("Levels/Level 7", &error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ((*first)["enemies"], 12);
  // The load used up its read-ahead entry, so 3 becomes 2. The next load of that name has to go to
  // disk, which the rewritten value 13 proves.
  EXPECT_EQ(Resources::ReadAheadWaiting(), 2);
  Write(content / "Levels" / "Level 7.json", R"({"enemies": 13})");
  auto again = Resources::LoadJson("Levels/Level 7", &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ((*again)["enemies"], 13);
  Resources::ReadAheadAll();
  EXPECT_EQ(Resources::ReadAheadWaiting(), 2) << "again for the same folder does nothing";
}

TEST_F(ResourcesTest, AFileChangedAfterTheReadAheadStartedIsReadAgain) {
  Resources::ReadAheadAll();
  // Whether a worker has read the old text yet or not, the load sees the new one.
  Write(content / "SettingsData.json", R"({"otherSettings": {"fadeTime": 0.25}})");
  std::string error;
  auto settings = Resources::LoadJson("SettingsData", &error);
  ASSERT_TRUE(settings) << error;
  // 0.25 has an exact binary form, so comparing without a tolerance is sound.
  EXPECT_EQ((*settings)["otherSettings"]["fadeTime"], 0.25);
}

TEST_F(ResourcesTest, AFileReadAheadFailsWithTheMessageOfAPlainLoad) {
  std::string plain;
  // The plain load comes before the read-ahead starts, so its message is a true reference for the
  // second one.
  ASSERT_FALSE(Resources::LoadJson("Broken", &plain));
  Resources::ReadAheadAll();
  std::string ahead;
  EXPECT_FALSE(Resources::LoadJson("Broken", &ahead));
  EXPECT_EQ(ahead, plain);
}

TEST_F(ResourcesTest, ChangingTheContentFolderDropsWhatWasReadAhead) {
  Resources::ReadAheadAll();
  // Moving up one level makes the formerly unreachable file loadable as "secret", while
  // SettingsData now lies in a subfolder and must not be found by its bare name.
  Resources::SetContentFolder(folder.Path());
  EXPECT_EQ(Resources::ReadAheadWaiting(), 0);
  EXPECT_FALSE(Resources::LoadJson("SettingsData", nullptr)) << "not served from the old folder";
  EXPECT_TRUE(Resources::LoadJson("secret", nullptr));
}

TEST_F(ResourcesTest, LoadsOfTheSameFilesFromSeveralThreadsDuringTheReadAheadEachGetTheFile) {
  constexpr int kFiles = 40, kThreads = 4;
  // Spaces after the closing brace are valid JSON, so the padding makes files longer without
  // changing what they parse to.
  std::string big(20000, ' ');  // large enough to be still being read when the loads come
  for (int i = 0; i < kFiles; ++i)
    Write(content / ("File " + std::to_string(i) + ".json"), "{\"n\": " + std::to_string(i) + "}" + big);
  for (int round = 0; round < 5; ++round) {
    Resources::SetContentFolder(content);  // drops the last round's read-ahead
    Resources::ReadAheadAll();
    // Each thread writes only its own row, so no lock is needed. A load that fails leaves -1,
    // which matches no file number.
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kFiles, -1));
    std::vector<std::thread> threads;
    // The thread number is captured by copy because the loop changes it while threads run; the
    // rest is captured by reference and outlives them, since they are joined below.
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kFiles; ++i)
          if (auto j = Resources::LoadJson("File " + std::to_string(i), nullptr)) seen[t][i] = (*j)["n"];
      });
    for (auto& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kFiles; ++i) EXPECT_EQ(seen[t][i], i) << "thread " << t << ", file " << i;
    // 43 files were read ahead: 40 made here and 3 from the fixture. Four loads of one file use up
    // its entry once, so the fixture's 3 are left.
    EXPECT_EQ(Resources::ReadAheadWaiting(), 3);
  }
}

// Shared by the reader tests. The second point of badCurve and the second level's name are wrong
// on purpose, and the error table quotes their positions.
const json kSettings = json::parse(R"({
    "otherSettings": {"fadeTime": 0.5, "label": "fade", "count": 3, "fast": true},
    "punchCurve": [[0, 0], [1, 1]],
    "badCurve": [[0, 0], [1]],
    "tint": [1, 0.5, 0.25],
    "glow": [1, 1, 1, 0.5],
    "offset": [1, 2, 3],
    "levels": [{"name": "one"}, {"name": 2}]
})");

TEST(ContentReader, ReadsFieldsByPath) {
  ContentReader r("SettingsData.json", kSettings);
  EXPECT_FLOAT_EQ(r.Float("otherSettings.fadeTime", 0.375f), 0.5f);
  EXPECT_EQ(r.String("otherSettings.label"), "fade");
  EXPECT_EQ(r.Int("otherSettings.count"), 3);
  EXPECT_TRUE(r.Bool("otherSettings.fast"));
  // A whole number is accepted where a float is asked for; the reverse, 0.5 read as an integer, is
  // an error in the table below.
  EXPECT_FLOAT_EQ(r.Float("otherSettings.count"), 3.0f);
  EXPECT_FLOAT_EQ(r.Curve("punchCurve").Evaluate(0.5f), 0.5f);
  // Three components are a full colour with alpha 1; a fourth, as in glow, sets the alpha.
  EXPECT_EQ(r.Color("tint"), glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
  EXPECT_EQ(r.Color("glow"), glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
  EXPECT_EQ(r.Vec3("offset"), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(r.Has("otherSettings.fadeTime"));
  EXPECT_FALSE(r.Has("otherSettings.nothing"));
  // Asking about a path that runs through an array answers no and records no error, as the final
  // Ok check shows. Reading the same path does record one.
  EXPECT_FALSE(r.Has("tint.red"));
  EXPECT_FLOAT_EQ(r.Child("otherSettings").Float("fadeTime"), 0.5f);
  EXPECT_TRUE(r.Ok()) << r.Error();
}

TEST(ContentReader, MissingOptionalFieldsGiveFallbacksSilently) {
  ContentReader r("SettingsData.json", kSettings);
  EXPECT_FLOAT_EQ(r.Float("otherSettings.slowTime", 0.375f), 0.375f);
  // A path counts as missing when its first step is absent, not just its last.
  EXPECT_EQ(r.Int("nothing.at.all", 4), 4);
  EXPECT_EQ(r.String("name", "none"), "none");
  EXPECT_EQ(r.Curve("noCurve", Curve::Constant(2.0f)).Evaluate(9.0f), 2.0f);
  EXPECT_TRUE(r.Array("noList").empty());
  // A missing child still gives a usable reader whose fields are missing in turn, so callers need
  // not test for it.
  EXPECT_FLOAT_EQ(r.Child("noChild").Float("x", 1.5f), 1.5f);
  EXPECT_TRUE(r.Ok()) << r.Error();
}

struct ReaderErrorCase {
  const char* what;
  // A plain function pointer, which the table's lambdas convert to because they capture nothing.
  void (*read)(const ContentReader&);
  const char* error;
};

// GoogleTest finds this by argument type and prints the case's description in place of the
// struct's raw bytes.
void PrintTo(const ReaderErrorCase& c, std::ostream* os) { *os << c.what; }

class ContentReaderError : public testing::TestWithParam<ReaderErrorCase> {};

TEST_P(ContentReaderError, NamesFileFieldAndExpectation) {
  const auto& c = GetParam();
  ContentReader r("SettingsData.json", kSettings);
  // The returned value is ignored here; what counts is the error left in the reader. It is
  // recorded even through a const reference.
  c.read(r);
  EXPECT_FALSE(r.Ok()) << c.what;
  EXPECT_EQ(r.Error(), c.error) << c.what;
}

// Messages are compared word for word, so any change of wording has to be made here as well.
// Errors met in a child or an array element must show up in the reader they came from, with the
// full path: "audio.volume" or "levels[1].name". A path that breaks early names the step that
// broke, so reading "tint.red" reports "tint".
INSTANTIATE_TEST_SUITE_P(
    Table, ContentReaderError,
    testing::Values(
        ReaderErrorCase{
            "string for a number", [](const ContentReader& r) { r.Float("otherSettings.label", 0.375f); },
            R"(SettingsData.json: field "otherSettings.label": expected a number, found a string)"},
        ReaderErrorCase{
            "fraction for an integer", [](const ContentReader& r) { r.Int("otherSettings.fadeTime"); },
            R"(SettingsData.json: field "otherSettings.fadeTime": expected an integer, found 0.5)"},
        ReaderErrorCase{"required but missing",
                        [](const ContentReader& r) { r.RequireFloat("otherSettings.slowTime"); },
                        R"(SettingsData.json: field "otherSettings.slowTime": missing, expected a number)"},
        ReaderErrorCase{"path through a non-object", [](const ContentReader& r) { r.Float("tint.red"); },
                        R"(SettingsData.json: field "tint": expected an object, found an array)"},
        ReaderErrorCase{"short colour", [](const ContentReader& r) { r.Vec3("levels"); },
                        R"(SettingsData.json: field "levels": expected a vector [x, y, z], found an array)"},
        ReaderErrorCase{
            "bad curve", [](const ContentReader& r) { r.Curve("badCurve"); },
            R"(SettingsData.json: field "badCurve": expected [time, value], [time, value, in, out] or {"time", "value", "in", "out"} at index 1, found an array of 1 elements)"},
        ReaderErrorCase{"error inside an array element",
                        [](const ContentReader& r) {
                          // The first element's name is a string and passes; the second is the
                          // number 2, which gives index 1 in the message.
                          for (const auto& level : r.Array("levels")) level.String("name");
                        },
                        R"(SettingsData.json: field "levels[1].name": expected a string, found an integer)"},
        ReaderErrorCase{"required inside a missing child",
                        [](const ContentReader& r) { r.Child("audio").RequireFloat("volume"); },
                        R"(SettingsData.json: field "audio.volume": missing, expected a number)"},
        ReaderErrorCase{"first error is kept",
                        [](const ContentReader& r) {
                          r.Bool("tint");
                          // Also an error, but it must not replace the one about tint.
                          r.Float("otherSettings.label");
                        },
                        R"(SettingsData.json: field "tint": expected a boolean, found an array)"}));

TEST(ContentReader, WrongTypeGivesTheFallback) {
  ContentReader r("SettingsData.json", kSettings);
  EXPECT_FLOAT_EQ(r.Float("otherSettings.label", 0.375f), 0.375f);
  // The path fails at offset, which is an array, and a failure on the way gives the fallback just
  // as a wrong final type does.
  EXPECT_EQ(r.Color("offset.x", glm::vec4(0.5f)), glm::vec4(0.5f));
}

TEST(ContentReader, WholeFileNotAnObject) {
  ContentReader r("Levels/Level 7.json", json::array({1, 2}));
  r.Int("enemies");
  // The root itself has the wrong type, so the message has no field part.
  EXPECT_EQ(r.Error(), "Levels/Level 7.json: expected an object, found an array");
}

}  // namespace
}  // namespace fl
