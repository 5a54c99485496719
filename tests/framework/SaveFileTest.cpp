/*
 * Checks the save file from its single bytes up to what a player keeps when something goes wrong.
 * Expected files are joined from blocks written out by hand, so SaveFile::Encode is compared with
 * something it did not produce, and the same blocks give the offsets at which good files are
 * damaged. The other tests run SA::Hide::Load and then SA::Save on temporary folders, since Load
 * sets up the settings and the record that Save works with. SA, the storage and the content folder
 * are process-wide state, which the fixture resets around its tests.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/content/Resources.h"
#include "platform/content/Storage.h"
#include "platform/core/LogCapture.h"
#include "tests/platform/TempFolder.h"

namespace StandardAssets {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Header, class record and end of a file, written out by hand; the library record sits
// between the header and the class record.
const Bytes kHeader =
    ToBytes(std::string_view("\x00\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x01\x00\x00\x00\x00\x00\x00\x00", 17));
// Holds the class name, the count of ten members and their names, each name after its length. Then
// come ten zero bytes marking the members as primitive, ten type codes (0x08 is Int32, 0x0B
// Single) and the library's id, 2. The size is passed because a string_view made from the pointer
// alone would stop at the first zero byte. The literal is split before enemyIndex because its e is
// a hex digit and would join the escape.
const Bytes kClassRecord =
    ToBytes(std::string_view("\x05\x01\x00\x00\x00"
                             "\x17StandardAssets.SaveData"
                             "\x0A\x00\x00\x00"
                             "\x15privacyPolicyAccepted"
                             "\x05level"
                             "\x05money"
                             "\x0A"
                             "enemyIndex"
                             "\x12upgradeLevelHealth"
                             "\x11upgradeLevelPower"
                             "\x12upgradeLevelIncome"
                             "\x0FtapTutCompleted"
                             "\x13upgradeTutCompleted"
                             "\x0BlevelStarts"
                             "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                             "\x01\x08\x0B\x08\x08\x08\x08\x01\x01\x08"
                             "\x02\x00\x00\x00",
                             206));
// 31 bytes: a bool, level, money, the enemy index, three upgrade levels, two bools and
// levelStarts, the numbers taking four bytes each. The 1 at offset 9 is the enemy index, the one
// field that does not start at zero.
const Bytes kFreshValues = {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 1,    0,    0, 0, 0, 0, 0,
                            0,    0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0};
const Bytes kEnd = {0x0B};

// The id 2 here is the one the class record refers to at its end. One length byte is enough for a
// name of up to 127 characters; a longer one needs two, as in AcceptsAnyLibraryName.
Bytes LibraryRecord() {
  Bytes lib = {0x0C, 0x02, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(SaveFile::kLibraryName.size())};
  for (char c : SaveFile::kLibraryName) lib.push_back(static_cast<std::uint8_t>(c));
  return lib;
}

// Offsets into an encoded file.
std::size_t ClassOffset() { return kHeader.size() + LibraryRecord().size(); }
// The damage cases also count back from here: the last 4 bytes of the class record are the library
// id, the 10 before them the type codes and the 10 before those the primitive marks, so money's
// type sits at -12.
std::size_t ValuesOffset() { return ClassOffset() + kClassRecord.size(); }

// No field keeps its fresh value, so one that is dropped on the way shows up. The negative power
// level and the levelStarts of two billion exercise the sign and the upper bytes.
SaveData SampleRecord() {
  SaveData r;
  r.privacyPolicyAccepted = true;
  r.level = 41;
  r.money = 1234.567f;
  r.enemyIndex = 417;
  r.upgradeLevelHealth = 7;
  r.upgradeLevelPower = -3;
  r.upgradeLevelIncome = 2;
  r.tapTutCompleted = true;
  r.upgradeTutCompleted = true;
  r.levelStarts = 2000000000;
  return r;
}

// Two bytes stand for a file that cannot be read, so a missing file fails the comparison instead
// of passing for an empty one, which is a damage case of its own.
Bytes ReadFile(const fs::path& p) { return fl::Storage::ReadAll(p).value_or(Bytes{0xEE, 0xEE}); }

void WriteFile(const fs::path& p, const Bytes& bytes) {
  ASSERT_TRUE(fl::Storage::AtomicReplace(p, std::span<const std::uint8_t>(bytes)));
}

void ResetStatics() {
  SA::Settings.reset();
  SA::SaveData.reset();
  SA::TextSettingsData.reset();
}

// Each test gets its own data folder and an empty content folder (so the settings are the
// defaults unless a test writes an asset), and leaves the statics empty.
class SaveTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetStatics();
    fs::create_directories(data.Path());
    fs::create_directories(content.Path());
    fl::Storage::SetDataFolder(data.Path());
    fl::Resources::SetContentFolder(content.Path());
  }
  void TearDown() override {
    fl::Storage::SetFaults(nullptr);
    fl::Storage::SetDataFolder({});
    fl::Resources::SetContentFolder({});
    ResetStatics();
  }
  fs::path SaveFilePath() const { return data.Path() / "save.data"; }
  std::vector<std::string> AsideFiles() const {
    std::vector<std::string> names;
    for (const auto& name : data.Entries())
      if (name.rfind("save.data.unreadable-", 0) == 0) names.push_back(name);
    return names;
  }

  fl::test::TempFolder data;
  fl::test::TempFolder content;
};

TEST(SaveFileFormat, FreshRecordIsTheHeaderLibraryClassValuesAndEnd) {
  const Bytes encoded = SaveFile::Encode(SaveData());
  EXPECT_EQ(encoded, Concat({kHeader, LibraryRecord(), kClassRecord, kFreshValues, kEnd}));
  EXPECT_EQ(encoded.size() - LibraryRecord().size(), 255u);
}

TEST(SaveFileFormat, ValuesAreLittleEndianInFieldOrder) {
  SaveData r;
  r.privacyPolicyAccepted = true;
  r.level = 0x01020304;
  r.money = 1.5f;  // 0x3FC00000
  r.enemyIndex = -2;
  r.upgradeTutCompleted = true;
  const Bytes encoded = SaveFile::Encode(r);
  // Cuts out the values alone, dropping the single end byte. Level 0x01020304 reads 04 03 02 01,
  // and -2 reads FE FF FF FF.
  const Bytes values(encoded.begin() + ValuesOffset(), encoded.end() - 1);
  const Bytes expected = {0x01, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F, 0xFE, 0xFF,
                          0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,    0,
                          0,    0,    0,    0x00, 0x01, 0,    0,    0,    0};
  EXPECT_EQ(values, expected);
}

TEST(SaveFileFormat, DecodeReversesEncode) {
  const SaveData r = SampleRecord();
  auto decoded = SaveFile::Decode(SaveFile::Encode(r));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, r);
}

// The name is read past but not compared, so a file naming another library still loads. Lengths
// are stored seven bits at a time, low group first, with the high bit set when another byte
// follows: 300 is 44 + 2 * 128, so 0xAC and then 0x02.
TEST(SaveFileFormat, AcceptsAnyLibraryName) {
  const std::string name(300, 'x');  // a two-byte length prefix
  Bytes lib = {0x0C, 0x02, 0x00, 0x00, 0x00, 0xAC, 0x02};
  for (char c : name) lib.push_back(static_cast<std::uint8_t>(c));
  Bytes values = kFreshValues;
  values[1] = 9;  // level 9
  auto decoded = SaveFile::Decode(Concat({kHeader, lib, kClassRecord, values, kEnd}));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->level, 9);
}

// A damaged file: how it is made from a good one.
struct DamageCase {
  const char* name;
  std::function<Bytes(Bytes)> damage;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

Bytes Truncate(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}
// at() throws for an offset outside the file, so a case whose offset no longer fits fails loudly
// instead of writing past the end.
Bytes SetAt(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

// Byte 17 is the first after the header, the library record's kind, and that record's name starts
// at 23. In the class record the class name starts at 6, so 6 + 22 is its last letter and gives
// SaveDatb, and 29 is the low byte of the member count. The first member's length byte is at 33,
// so 34 + 1 + 5 is the seventh letter of its name.
const DamageCase kDamage[] = {
    {"empty", [](Bytes) { return Bytes{}; }},
    {"one byte", [](Bytes b) { return Truncate(b, 1); }},
    {"cut inside the header", [](Bytes b) { return Truncate(b, 9); }},
    {"cut after the header", [](Bytes b) { return Truncate(b, 17); }},
    {"cut inside the library name", [](Bytes b) { return Truncate(b, 30); }},
    {"cut inside the member names", [](Bytes b) { return Truncate(b, ClassOffset() + 60); }},
    {"cut inside the values", [](Bytes b) { return Truncate(b, ValuesOffset() + 10); }},
    {"end record missing", [](Bytes b) { return Truncate(b, b.size() - 1); }},
    {"wrong header id", [](Bytes b) { return SetAt(b, 5, 0xFE); }},
    {"wrong major version", [](Bytes b) { return SetAt(b, 9, 2); }},
    {"wrong root id", [](Bytes b) { return SetAt(b, 1, 3); }},
    {"library record kind changed", [](Bytes b) { return SetAt(b, 17, 0x0D); }},
    {"wrong class name", [](Bytes b) { return SetAt(b, ClassOffset() + 6 + 22, 'b'); }},
    {"wrong member name", [](Bytes b) { return SetAt(b, ClassOffset() + 34 + 1 + 5, 'L'); }},
    {"member count 9", [](Bytes b) { return SetAt(b, ClassOffset() + 29, 9); }},
    {"member is not primitive", [](Bytes b) { return SetAt(b, ValuesOffset() - 24, 0x01); }},
    {"money typed as Int32", [](Bytes b) { return SetAt(b, ValuesOffset() - 12, 0x08); }},
    {"level typed as Single", [](Bytes b) { return SetAt(b, ValuesOffset() - 13, 0x0B); }},
    {"class refers to library 3", [](Bytes b) { return SetAt(b, ValuesOffset() - 4, 3); }},
    {"bool value 2", [](Bytes b) { return SetAt(b, ValuesOffset(), 2); }},
    {"end record kind changed", [](Bytes b) { return SetAt(b, b.size() - 1, 0x0C); }},
    {"trailing byte",
     [](Bytes b) {
       b.push_back(0x00);
       return b;
     }},
    {"a second message",
     [](Bytes b) {
       return Concat({b, b});
     }},
    {"huge library name length",
     [](Bytes b) {
       // Four groups of seven set bits with a 7 on top make 2147483647, the largest 31-bit length.
       // Far fewer bytes than that are left in the file, so the decoder has to give up.
       Bytes lib = {0x0C, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07};
       return Concat({kHeader, lib, Bytes(b.begin() + ClassOffset(), b.end())});
     }},
    {"length prefix of six bytes",
     [](Bytes b) {
       // The groups add up to 1, which fits the one-letter name, so the overlong prefix is what
       // must be refused here.
       Bytes lib = {0x0C, 0x02, 0x00, 0x00, 0x00, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 'x'};
       return Concat({kHeader, lib, Bytes(b.begin() + ClassOffset(), b.end())});
     }},
    {"length prefix past 31 bits",
     [](Bytes b) {
       // The fifth group adds 16 * 2^28 = 2^32 to the 1 in the first. Kept in 32 bits the sum
       // would wrap to 1 and match the one-letter name, so the overflow itself must be caught.
       Bytes lib = {0x0C, 0x02, 0x00, 0x00, 0x00, 0x81, 0x80, 0x80, 0x80, 0x10, 'x'};
       return Concat({kHeader, lib, Bytes(b.begin() + ClassOffset(), b.end())});
     }},
    {"random bytes",
     [](Bytes b) {
       // A fixed seed gives the same bytes on each run, so a failure can be repeated.
       std::mt19937 rng(1234);
       Bytes r(b.size());
       for (auto& x : r) x = static_cast<std::uint8_t>(rng());
       return r;
     }},
    {"text file", [](Bytes) { return ToBytes("{\"level\": 12}\n"); }},
};

class DamagedFile : public SaveTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, DoesNotDecode) {
  std::string error;
  EXPECT_FALSE(SaveFile::Decode(GetParam().damage(SaveFile::Encode(SampleRecord())), &error));
  EXPECT_FALSE(error.empty());
}

TEST_P(DamagedFile, GivesAFreshRecordAndIsMovedAsideNotLost) {
  const Bytes damaged = GetParam().damage(SaveFile::Encode(SampleRecord()));
  WriteFile(SaveFilePath(), damaged);

  fl::LogCapture log;
  SA::Hide::Load();
  ASSERT_TRUE(SA::SaveData);
  EXPECT_EQ(*SA::SaveData, SaveData());

  EXPECT_FALSE(fs::exists(SaveFilePath()));
  auto aside = AsideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(data.Path() / aside[0]), damaged);
  EXPECT_EQ(log.Count(fl::LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains(aside[0]));
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 0);

  // The next save writes a new file and leaves the moved one alone.
  SA::SaveData->level = 1;
  SA::Save();
  EXPECT_EQ(SaveFile::Decode(ReadFile(SaveFilePath())).value_or(SaveData()).level, 1);
  EXPECT_EQ(ReadFile(data.Path() / aside[0]), damaged);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFile, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                           std::string name = info.param.name;
                           // googletest takes letters, digits and underscores in these names, so
                           // the spaces are replaced. Two cases must still differ after that, as
                           // duplicate names are refused. The cast matters because isalnum is
                           // undefined for a negative char.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(SaveTest, SecondDamagedFileInTheSameSecondGetsItsOwnName) {
  WriteFile(SaveFilePath(), {1, 2, 3});
  SA::Hide::Load();
  WriteFile(SaveFilePath(), {4, 5, 6});
  SA::Hide::Load();
  auto aside = AsideFiles();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<Bytes> contents = {ReadFile(data.Path() / aside[0]), ReadFile(data.Path() / aside[1])};
  EXPECT_NE(contents[0], contents[1]);
}

TEST_F(SaveTest, FirstStartHasAFreshRecordAndCreatesNoFile) {
  fl::LogCapture log;
  SA::Hide::Load();
  ASSERT_TRUE(SA::SaveData);
  EXPECT_EQ(*SA::SaveData, SaveData());
  EXPECT_EQ(SA::SaveData->enemyIndex, 1);
  EXPECT_TRUE(data.Entries().empty());
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SaveTest, SaveOfAFreshRecordWritesTheExactBytes) {
  SA::Hide::Load();
  SA::Save();
  EXPECT_EQ(ReadFile(SaveFilePath()), Concat({kHeader, LibraryRecord(), kClassRecord, kFreshValues, kEnd}));
  EXPECT_EQ(data.Entries(), std::vector<std::string>{"save.data"});  // no temporary left behind
}

TEST_F(SaveTest, SavedRecordLoadsBackEqual) {
  SA::Hide::Load();
  SaveData saved;
  saved.money = 10.1f;
  saved.level = 3;
  saved.tapTutCompleted = true;
  saved.upgradeTutCompleted = true;
  *SA::SaveData = saved;
  SA::Save();

  // With the record emptied, the values below must come from the file. 10.1 has no exact binary
  // form, yet the comparison is exact, since the four bytes of the float are stored as they are,
  // with no text in between.
  SA::SaveData.reset();
  SA::Hide::Load();
  ASSERT_TRUE(SA::SaveData);
  EXPECT_EQ(*SA::SaveData, saved);
  EXPECT_EQ(SA::SaveData->money, 10.1f);
}

TEST_F(SaveTest, SavePathIsTheDataFolderFollowedBySaveData) {
  EXPECT_EQ(SA::Hide::savePath(), (data.Path() / "save.data").string());
  fl::test::TempFolder other;
  fl::Storage::SetDataFolder(other.Path());
  EXPECT_EQ(SA::Hide::savePath(), (other.Path() / "save.data").string());
}

TEST_F(SaveTest, FirstSaveCreatesAMissingDataFolder) {
  fl::Storage::SetDataFolder(data.Path() / "deeper" / "fistline");
  SA::Hide::Load();
  SA::Save();
  EXPECT_TRUE(SaveFile::Decode(ReadFile(data.Path() / "deeper" / "fistline" / "save.data")));
}

TEST_F(SaveTest, SaveWithoutARecordWritesAFreshOneAndKeepsNone) {
  SA::Hide::Load();
  // Load ran first, so the settings are there and saving is on; just the record is missing. Save
  // then writes fresh values without putting a record into SA::SaveData.
  SA::SaveData.reset();
  SA::Save();
  EXPECT_FALSE(SA::SaveData);
  auto decoded = SaveFile::Decode(ReadFile(SaveFilePath()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, SaveData());
}

TEST_F(SaveTest, WithSavingDisabledTheFileIsNeitherReadNorWritten) {
  WriteFile(content.Path() / "SettingsData.json", ToBytes(R"({"loadSettings": {"loadSaveData": false}})"));
  const Bytes existing = SaveFile::Encode(SampleRecord());
  WriteFile(SaveFilePath(), existing);
  const auto stamp = fs::last_write_time(SaveFilePath());

  SA::Hide::Load();
  ASSERT_TRUE(SA::Settings);
  ASSERT_FALSE(SA::Settings->loadSettings.loadSaveData);
  ASSERT_TRUE(SA::SaveData);
  EXPECT_EQ(*SA::SaveData, SaveData());

  SA::SaveData->level = 5;
  SA::Save();
  EXPECT_EQ(ReadFile(SaveFilePath()), existing);
  EXPECT_EQ(fs::last_write_time(SaveFilePath()), stamp);
  EXPECT_EQ(data.Entries(), std::vector<std::string>{"save.data"});
}

TEST_F(SaveTest, WithSavingDisabledNoFileIsCreated) {
  WriteFile(content.Path() / "SettingsData.json", ToBytes(R"({"loadSettings": {"loadSaveData": false}})"));
  SA::Hide::Load();
  SA::Save();
  EXPECT_TRUE(data.Entries().empty());
}

TEST_F(SaveTest, AFileThatCannotBeReadIsLeftAloneAndNotOverwritten) {
  // A folder where the file should be cannot be read as a file (permissions do not stop root).
  fs::create_directories(SaveFilePath() / "inside");
  fl::LogCapture log;
  SA::Hide::Load();
  ASSERT_TRUE(SA::SaveData);
  EXPECT_EQ(*SA::SaveData, SaveData());
  EXPECT_EQ(log.Count(fl::LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("SA: "));

  SA::SaveData->level = 2;
  // Load could not tell what is stored there, so Save must hold back rather than replace it. The
  // absence of an error below shows that it does not even try: a failed replace would log one, as
  // in FailedSave.
  SA::Save();
  EXPECT_TRUE(fs::is_directory(SaveFilePath() / "inside"));
  EXPECT_TRUE(AsideFiles().empty());
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 0);
}

// A storage fault at one step of the replace, with the errno it reports.
struct FaultCase {
  const char* name;
  fl::StorageStep step;
  int err;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FailingStep : public fl::StorageFaults {
 public:
  FailingStep(fl::StorageStep step, int err) : step_(step), err_(err) {}
  // Fails the chosen step while on is set and lets the others through, so a test can end and
  // restart the trouble without installing a new object.
  int Inject(fl::StorageStep step) override { return on && step == step_ ? err_ : 0; }
  bool on = true;

 private:
  fl::StorageStep step_;
  int err_;
};

class FailedSave : public SaveTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FailedSave, KeepsTheOldFileLogsOnceAndTheNextSaveWritesTheCurrentRecord) {
  SA::Hide::Load();
  SA::SaveData->level = 3;
  SA::Save();
  const Bytes before = ReadFile(SaveFilePath());

  FailingStep fault(GetParam().step, GetParam().err);
  fl::Storage::SetFaults(&fault);
  fl::LogCapture log;
  SA::SaveData->level = 4;
  SA::Save();
  // A second save in the same streak of failures, so the single error below covers both. The new
  // value also shows later that the next good save writes the latest record, not the one that
  // first failed.
  SA::SaveData->money = 2.5f;
  SA::Save();
  EXPECT_EQ(ReadFile(SaveFilePath()), before);
  // The later steps fail with a temporary file already there, so it has to be removed again on
  // failure.
  EXPECT_EQ(data.Entries(), std::vector<std::string>{"save.data"});
  ASSERT_EQ(log.Count(fl::LogLevel::Error), 1);
  EXPECT_EQ(log.Entries()[0].message.rfind("SA: ", 0), 0u);
  EXPECT_EQ(SA::SaveData->level, 4);  // the game goes on with the record in memory

  fault.on = false;
  SA::Save();
  auto decoded = SaveFile::Decode(ReadFile(SaveFilePath()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, *SA::SaveData);
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 1);
  EXPECT_EQ(log.Count(fl::LogLevel::Info), 1);

  // A later failure is a new streak and is reported again.
  fault.on = true;
  SA::Save();
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, FailedSave,
                         testing::Values(FaultCase{"Open_ReadOnlyFolder", fl::StorageStep::Open, EROFS},
                                         FaultCase{"Open_Permission", fl::StorageStep::Open, EACCES},
                                         FaultCase{"Write_DiskFull", fl::StorageStep::Write, ENOSPC},
                                         FaultCase{"Flush_IoError", fl::StorageStep::Flush, EIO},
                                         FaultCase{"Rename_Permission", fl::StorageStep::Rename, EPERM}),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// Saved enemy indices against the content's enemy counts per level: what play can give is
// kept as it is; beyond that the file is moved aside, the index brought to the highest play
// reaches at the saved level, and that said once.
struct IndexCase {
  const char* name;
  const char* counts;  // the curve enemyNumberPerLevel of the content
  std::int32_t level;
  std::int32_t enemyIndex;
  std::int32_t expected;  // the index after loading
};

// The shipped counts: 6, 6, 7, 7, 8, 8, 9, 9, 10, 10 for levels 0-9, then 10 a level. Level 3
// holds enemies 20-26, level 10 holds 81-90.
constexpr const char* kShipped =
    "[[0, 6], [1, 6], [2, 7], [3, 7], [4, 8], [5, 8], [6, 9], [7, 9], [8, 10], [9, 10]]";
// Levels 0 and 1 without enemies (each won by its first enemy), then 3 a level.
constexpr const char* kEmptyFirstLevels = "[[0, 0], [1, 0], [2, 3]]";

// With the shipped counts the highest index at a level is the sum of the counts up to and
// including it. Level 0 ends at 6, so 7 becomes 6; the first ten levels sum to 80, so level 10
// ends at 90 and 91 becomes 90. An index behind its level is left alone: level 4 starts at 27, but
// 26 is kept there. In the second curve levels 0 and 1 still use one index each, so level 2 starts
// at 3.
const IndexCase kIndexCases[] = {
    {"FirstEnemyOfTheGame", kShipped, 0, 1, 1},
    {"LastEnemyOfTheFirstLevel", kShipped, 0, 6, 6},
    {"PastTheFirstLevel", kShipped, 0, 7, 6},
    {"LastEnemyOfLevel4", kShipped, 3, 26, 26},
    {"PastLevel4", kShipped, 3, 27, 26},
    // Killed between the win's save of the level and the save of the next index.
    {"LevelCountedBeforeItsIndex", kShipped, 4, 26, 26},
    {"FirstEnemyAfterTheLastKey", kShipped, 10, 81, 81},
    {"PastLevel11", kShipped, 10, 91, 90},
    {"IndexAtTheTopOnLevel1", kShipped, 0, std::numeric_limits<std::int32_t>::max(), 6},
    // So many won levels that the index has reached its largest value: nothing is past it.
    {"BothAtTheTop", kShipped, std::numeric_limits<std::int32_t>::max(),
     std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
    {"EmptyLevelsWonByTheirFirstEnemy", kEmptyFirstLevels, 2, 3, 3},
    // A fighter that dies while its beaten enemy is still handed over leaves the level's
    // first index plus one.
    {"EmptyLevelAfterADeath", kEmptyFirstLevels, 0, 2, 2},
    {"PastTheEmptyLevels", kEmptyFirstLevels, 2, 9, 4},
};

class SavedEnemyIndex : public SaveTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(SavedEnemyIndex, IsKeptWherePlayCanGiveItElseMovedAsideAndRepairedOnce) {
  const IndexCase& c = GetParam();
  // The counts must be in place before Load, which checks the saved index against them.
  ASSERT_TRUE(fl::Storage::AtomicReplace(
      content.Path() / "Progression.json",
      std::string_view("{\"globalSettings\": {\"enemyNumberPerLevel\": " + std::string(c.counts) +
                       ", \"playerReGainHealthCurve\": [[0, 1]], \"moneyEarnCurve\": [[0, 1]]}}")));
  SaveData record;
  record.level = c.level;
  record.enemyIndex = c.enemyIndex;
  record.money = 12.0f;
  const Bytes original = SaveFile::Encode(record);
  WriteFile(SaveFilePath(), original);

  fl::LogCapture log;
  SA::Hide::Load();
  ASSERT_TRUE(SA::SaveData);
  EXPECT_EQ(SA::SaveData->enemyIndex, c.expected);
  EXPECT_EQ(SA::SaveData->level, c.level);
  EXPECT_EQ(SA::SaveData->money, 12.0f);
  const auto aside = AsideFiles();
  // An index that needs no change must leave no trace: the same bytes, no second file and no
  // warning.
  if (c.expected == c.enemyIndex) {
    EXPECT_TRUE(aside.empty());
    EXPECT_EQ(ReadFile(SaveFilePath()), original);
    EXPECT_EQ(log.Count(fl::LogLevel::Warning), 0);
  } else {
    // The original is kept whole under the new name, and Load itself writes the repaired record:
    // the test calls no Save, yet the file below holds the new index.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(data.Path() / aside[0]), original);
    ASSERT_EQ(log.Count(fl::LogLevel::Warning), 1);
    EXPECT_TRUE(
        log.Contains("enemy index " + std::to_string(c.enemyIndex) + " to " + std::to_string(c.expected)));
    // The repaired record is what the file holds now.
    EXPECT_EQ(SaveFile::Decode(ReadFile(SaveFilePath())).value_or(SaveData()).enemyIndex, c.expected);
  }
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SavedEnemyIndex, testing::ValuesIn(kIndexCases),
                         [](const testing::TestParamInfo<IndexCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace StandardAssets
