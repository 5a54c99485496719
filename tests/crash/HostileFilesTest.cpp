// The program against hostile files and surroundings: every case ends by itself in time,
// ends within a second of SIGTERM, keeps the player's bytes, says once what it did and, where
// it can, plays a level to its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "platform/content/Resources.h"
#include "platform/content/Storage.h"
#include "platform/core/LogCapture.h"
#include "scenes/SharedState.h"
#include "tests/platform/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kProgram = fs::path(FL_BUILD_DIR) / "fistline";

struct Outcome {
  bool exited = false;  // ended by itself (not by a signal, not killed for hanging)
  int status = -1;
  double seconds = 0.0;
  std::string output;  // stdout and stderr together
};

// Runs the program with its output in a file; after `limit` seconds it is sent SIGTERM
// (when `term` is set, at once after `termAfter` seconds), and SIGKILL one second later.
Outcome RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env, double limit,
                double termAfter = -1.0, double* termSeconds = nullptr) {
  fl::test::TempFolder out;
  const fs::path outFile = out / "output.txt";
  const auto start = Clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>("fistline")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kProgram.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome o;
  int status = 0;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  bool termSent = false, killSent = false;
  double termAt = 0.0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    const double t = elapsed();
    if (!termSent && ((termAfter >= 0.0 && t >= termAfter) || t >= limit)) {
      ::kill(child, SIGTERM);
      termSent = true;
      termAt = t;
    } else if (termSent && !killSent && t >= termAt + 1.0) {
      ::kill(child, SIGKILL);
      killSent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  o.seconds = elapsed();
  if (termSeconds) *termSeconds = termSent ? o.seconds - termAt : -1.0;
  o.exited = WIFEXITED(status) && !killSent && (termAfter >= 0.0 || !termSent);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.output = fl::Storage::ReadText(outFile).value_or("");
  return o;
}

std::vector<std::uint8_t> Encoded(const StandardAssets::SaveData& record) {
  return StandardAssets::SaveFile::Encode(record);
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(fl::Storage::AtomicReplace(path, std::span<const std::uint8_t>(bytes)));
}

void WriteText(const fs::path& path, const std::string& text) {
  ASSERT_TRUE(fl::Storage::AtomicReplace(path, std::string_view(text)));
}

// Whether these bytes are still somewhere in the folder: in place or moved aside.
bool Kept(const fs::path& folder, const std::vector<std::uint8_t>& bytes) {
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    auto found = fl::Storage::ReadAll(e.path(), nullptr, bytes.size() + 1);
    if (found && *found == bytes) return true;
  }
  return false;
}

// How many warning or error lines name `needle`.
int CountLines(const std::string& text, const std::string& needle) {
  int n = 0;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(begin, end - begin);
    const bool serious = line.find("[warning]") != line.npos || line.find("[error]") != line.npos;
    if (serious && line.find(needle) != line.npos) ++n;
    begin = end + 1;
  }
  return n;
}

struct HostileCase {
  const char* name;
  // Makes the hostile file in the data folder; returns the bytes that must be kept (may be empty).
  std::function<std::vector<std::uint8_t>(const fs::path& data)> make;
  const char* mentions;  // what the one message names ("" when no message is due)
  bool levelEnds;        // a level plays to its end
  int exitStatus = 0;
  std::vector<std::string> env = {};
  // Checks what the run left in the data folder, where that is more than the kept bytes.
  std::function<void(const fs::path& data)> after = nullptr;
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> MakeFifo(const fs::path& path) {
  EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
  return {};
}

std::vector<std::uint8_t> MakeSparse(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, std::int64_t{64} << 30), 0);
  ::close(fd);
  return {};
}

// Writes `record` as the save; returns its bytes, for the cases that must keep them.
std::vector<std::uint8_t> WriteSave(const fs::path& data, const StandardAssets::SaveData& record) {
  const std::vector<std::uint8_t> bytes = Encoded(record);
  WriteBytes(data / "save.data", bytes);
  return bytes;
}

// A check that the run's log names `phrase`.
std::function<void(const fs::path&)> LogMentions(std::string phrase) {
  return [phrase = std::move(phrase)](const fs::path& d) {
    EXPECT_NE(fl::Storage::ReadText(d / "fistline.log").value_or("").find(phrase), std::string::npos)
        << phrase;
  };
}

// A copy of the content without one file.
fs::path OneFileShort() {
  return fs::temp_directory_path() / ("fl-hostile-content-" + std::to_string(::getpid()));
}

const HostileCase kCases[] = {
    {"DeepSettings",
     [](const fs::path& d) {
       const std::string text = std::string(100000, '[') + std::string(100000, ']');
       WriteText(d / "settings.json", text);
       return Bytes(text);
     },
     "settings.json", true},
    {"LongSettingsValue",
     [](const fs::path& d) {
       const std::string text = "{\"sound\": \"" + std::string(10 << 20, 'a') + "\"}";
       WriteText(d / "settings.json", text);
       return Bytes(text);
     },
     "settings.json", true},
    {"FifoSettings", [](const fs::path& d) { return MakeFifo(d / "settings.json"); }, "settings.json", true},
    {"FifoSave", [](const fs::path& d) { return MakeFifo(d / "save.data"); }, "save.data", true},
    {"FifoLog", [](const fs::path& d) { return MakeFifo(d / "fistline.log"); }, "fistline.log", true},
    {"FifoAnalytics", [](const fs::path& d) { return MakeFifo(d / "analytics.jsonl"); }, "analytics.jsonl",
     true},
    {"SparseSave", [](const fs::path& d) { return MakeSparse(d / "save.data"); }, "save.data", true},
    {"SparseSettings", [](const fs::path& d) { return MakeSparse(d / "settings.json"); }, "settings.json",
     true},
    {"SaveLinkedToDevZero",
     [](const fs::path& d) {
       fs::create_symlink("/dev/zero", d / "save.data");
       return std::vector<std::uint8_t>{};
     },
     "save.data", true},
    {"LevelAtTheTop",
     [](const fs::path& d) {
       StandardAssets::SaveData r;
       r.level = std::numeric_limits<std::int32_t>::max();
       WriteSave(d, r);
       // A save play can give: kept as it is, and played on from.
       return std::vector<std::uint8_t>{};
     },
     "",
     true,
     0,
     {},
     [](const fs::path& d) {
       auto bytes = fl::Storage::ReadAll(d / "save.data");
       ASSERT_TRUE(bytes);
       auto record = StandardAssets::SaveFile::Decode(*bytes);
       ASSERT_TRUE(record);
       EXPECT_EQ(record->level, std::numeric_limits<std::int32_t>::max()) << "saturates, never wraps";
     }},
    {"VeryNegativeEnemyIndex",
     [](const fs::path& d) {
       StandardAssets::SaveData r;
       r.enemyIndex = -2000000000;
       return WriteSave(d, r);
     },
     "save.data", true},
    {"EnemyIndexBeyondItsLevel",
     [](const fs::path& d) {
       // Level 4 holds enemies 20 to 26.
       StandardAssets::SaveData r;
       r.level = 3;
       r.enemyIndex = 100000;
       return WriteSave(d, r);
     },
     "save.data",
     true,
     0,
     {},
     LogMentions("enemy index 100000 to 26")},
    {"EnemyIndexAtTheTop",
     [](const fs::path& d) {
       StandardAssets::SaveData r;
       r.enemyIndex = std::numeric_limits<std::int32_t>::max();
       return WriteSave(d, r);
     },
     "save.data",
     true,
     0,
     {},
     LogMentions("to 6, the highest")},
    {"LastEnemyOfTheLevel",
     [](const fs::path& d) {
       // A save play gives: kept as it is, nothing moved aside.
       StandardAssets::SaveData r;
       r.level = 3;
       r.enemyIndex = 26;
       WriteSave(d, r);
       return std::vector<std::uint8_t>{};
     },
     "",
     true,
     0,
     {},
     [](const fs::path& d) {
       for (const fs::directory_entry& e : fs::directory_iterator(d))
         EXPECT_EQ(e.path().filename().string().find("unreadable"), std::string::npos) << e.path();
     }},
    {"MoneyNotANumber",
     [](const fs::path& d) {
       StandardAssets::SaveData r;
       r.money = std::numeric_limits<float>::quiet_NaN();
       return WriteSave(d, r);
     },
     "save.data", true},
    {"MoneyMinusInfinity",
     [](const fs::path& d) {
       StandardAssets::SaveData r;
       r.money = -std::numeric_limits<float>::infinity();
       return WriteSave(d, r);
     },
     "save.data", true},
    {"MissingContentFolder",
     [](const fs::path&) { return std::vector<std::uint8_t>{}; },
     "/no/such/content",
     false,
     1,
     {"FISTLINE_CONTENT=/no/such/content"}},
    {"MissingContentFile",
     [](const fs::path&) {
       const fs::path copy = OneFileShort();
       std::error_code ec;
       fs::remove_all(copy, ec);
       fs::copy(FL_SOURCE_DIR "/content", copy, fs::copy_options::recursive);
       fs::remove(copy / "Panels.json");
       return std::vector<std::uint8_t>{};
     },
     "Panels.json",
     false,
     1,
     {"FISTLINE_CONTENT=" + OneFileShort().string()}},
    {"DeepContentFile",
     [](const fs::path&) {
       const fs::path copy = OneFileShort();
       std::error_code ec;
       fs::remove_all(copy, ec);
       fs::copy(FL_SOURCE_DIR "/content", copy, fs::copy_options::recursive);
       WriteText(copy / "Combat.json", std::string(100000, '[') + std::string(100000, ']'));
       return std::vector<std::uint8_t>{};
     },
     "nested deeper",
     false,
     1,
     {"FISTLINE_CONTENT=" + OneFileShort().string()}},
};

class CrashHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(CrashHostileTest, EndsInTimeKeepsTheBytesSaysOnceAndPlaysOn) {
  ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
  const HostileCase& c = GetParam();
  fl::test::TempFolder data;
  const std::vector<std::uint8_t> kept = c.make(data.Path());
  const std::vector<std::string> args = {"--headless", "--autoplay", "--seconds",  "120",
                                         "--seed",     "1",          "--data-dir", data.Path().string()};
  // Two minutes of game time play in a few seconds; a hang runs into the limit.
  const Outcome o = RunGame(args, c.env, 60.0);
  EXPECT_TRUE(o.exited) << "did not end by itself: " << o.output.substr(0, 2000);
  EXPECT_EQ(o.status, c.exitStatus) << o.output.substr(0, 2000);
  if (!kept.empty()) {
    EXPECT_TRUE(Kept(data.Path(), kept)) << "the original bytes are gone";
  }
  if (*c.mentions && c.exitStatus == 0) {
    EXPECT_EQ(CountLines(o.output, c.mentions), 1) << o.output.substr(0, 4000);
  } else if (*c.mentions) {
    // A broken install ends the run with the file named on stderr.
    EXPECT_NE(o.output.find(c.mentions), std::string::npos) << o.output.substr(0, 4000);
  }
  EXPECT_LT(o.output.size(), 100000u) << "bad input is quoted short";
  if (c.after) c.after(data.Path());
  if (c.levelEnds) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(o.output, m, std::regex("summary: (\\d+) levels ended"))) << o.output;
    EXPECT_GE(std::stoi(m[1]), 1) << o.output;
  }

  // The same start, stopped by SIGTERM shortly after it began: it ends within a second.
  double termSeconds = -1.0;
  const std::vector<std::string> endless = {"--headless", "--autoplay", "--data-dir", data.Path().string()};
  const Outcome stopped = RunGame(endless, c.env, 60.0, 0.5, &termSeconds);
  if (termSeconds >= 0.0) {
    EXPECT_LT(termSeconds, 1.0) << stopped.output.substr(0, 2000);
    EXPECT_GE(stopped.status, 0) << "killed instead of ending";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CrashHostileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashHostile, LinkedLogsAreNotFollowed) {
  fl::test::TempFolder data;
  fl::test::TempFolder elsewhere;
  const fs::path target = elsewhere / "target.txt";
  WriteText(target, "kept\n");
  fs::create_symlink(target, data / "fistline.log");
  fs::create_symlink(target, data / "analytics.jsonl");
  const Outcome o =
      RunGame({"--headless", "--autoplay", "--seconds", "60", "--data-dir", data.Path().string()}, {}, 60.0);
  EXPECT_TRUE(o.exited) << o.output;
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(fl::Storage::ReadText(target).value_or(""), "kept\n");
}

TEST(CrashHostile, ASecondRunOnTheSameDataFolderSaysItIsInUse) {
  fl::test::TempFolder data;
  pid_t first = ::fork();
  if (first == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(kProgram.c_str(), "fistline", "--headless", "--autoplay", "--data-dir", data.Path().c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Outcome second =
      RunGame({"--headless", "--autoplay", "--seconds", "5", "--data-dir", data.Path().string()}, {}, 30.0);
  ::kill(first, SIGTERM);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(second.exited);
  EXPECT_NE(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("in use"), std::string::npos) << second.output;
  EXPECT_TRUE(WIFEXITED(status)) << "the first run ends on SIGTERM";
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  return bytes;
}

// Every record a quarter hour of play writes (wins, losses, the level counted before the next
// index) loads unchanged; one enemy past the highest index of each won level is repaired to it.
TEST(CrashHostile, EveryEnemyIndexPlayGivesIsKeptAndOnePastTheLevelIsNot) {
  fl::test::TempFolder played;
  // The save hook logs each record it writes; a pause of a microsecond costs nothing.
  const Outcome o = RunGame(
      {"--headless", "--autoplay", "--seconds", "900", "--seed", "1", "--data-dir", played.Path().string()},
      {"FISTLINE_SAVE_PAUSE_US=1"}, 120.0);
  ASSERT_TRUE(o.exited) << o.output;
  ASSERT_NE(o.output.find(" lose "), std::string::npos) << "the run loses a level: " << o.output;
  const std::string log = fl::Storage::ReadText(played / "fistline.log").value_or("");
  std::map<std::pair<std::int32_t, std::int32_t>, StandardAssets::SaveData> records;
  std::map<std::int32_t, std::int32_t> highest;  // level to the highest index play gave there
  const std::string marker = "SA: saved record ";
  for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const std::size_t begin = at + marker.size();
    const auto bytes = FromHex(std::string_view(log).substr(begin, log.find('\n', begin) - begin));
    ASSERT_TRUE(bytes);
    const auto record = StandardAssets::SaveFile::Decode(*bytes);
    ASSERT_TRUE(record);
    records.emplace(std::make_pair(record->level, record->enemyIndex), *record);
    highest[record->level] = std::max(highest[record->level], record->enemyIndex);
  }
  ASSERT_GE(highest.size(), 10u) << "levels reached: " << o.output;

  auto load = [](const StandardAssets::SaveData& record, int* warnings) {
    fl::test::TempFolder data;
    const std::vector<std::uint8_t> bytes = Encoded(record);
    WriteBytes(data / "save.data", bytes);
    fl::Storage::SetDataFolder(data.Path());
    fl::Resources::SetContentFolder(FL_SOURCE_DIR "/content");
    fl::LogCapture capture;
    StandardAssets::SA::Hide::Load();
    StandardAssets::SaveData loaded = *StandardAssets::SA::SaveData;
    *warnings = capture.Count(fl::LogLevel::Warning);
    fl::ResetSharedGameState();
    fl::Resources::SetContentFolder({});
    fl::Storage::SetDataFolder({});
    return loaded;
  };
  for (const auto& [key, record] : records) {
    SCOPED_TRACE("level " + std::to_string(key.first) + ", enemy index " + std::to_string(key.second));
    int warnings = 0;
    EXPECT_EQ(load(record, &warnings), record);
    EXPECT_EQ(warnings, 0);
  }
  // The last level of the run may have ended before its last enemy.
  highest.erase(std::prev(highest.end()));
  for (const auto& [level, index] : highest) {
    SCOPED_TRACE("level " + std::to_string(level));
    StandardAssets::SaveData past = records.at({level, index});
    past.enemyIndex = index + 1;
    int warnings = 0;
    EXPECT_EQ(load(past, &warnings).enemyIndex, index);
    EXPECT_EQ(warnings, 1);
  }
}

// In a window the second run tells the player in the game's own window (which the offscreen
// driver can draw, where a message box cannot show), and still ends with an error.
TEST(CrashHostile, AWindowedSecondRunShowsThatTheFolderIsInUseAndFails) {
  fl::test::TempFolder data;
  fl::test::TempFolder out;
  pid_t first = ::fork();
  if (first == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(kProgram.c_str(), "fistline", "--headless", "--autoplay", "--data-dir", data.Path().c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const fs::path shot = out / "in-use.png";
  const Outcome second =
      RunGame({"--data-dir", data.Path().string(), "--seconds", "1", "--screenshot", shot.string(),
               "--screenshot-frame", "5"},
              // The GL driver behind the offscreen context keeps allocations past exit, so a
              // sanitizer build checks leaks elsewhere.
              {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}, 30.0);
  ::kill(first, SIGTERM);
  int status = 0;
  ::waitpid(first, &status, 0);
  if (second.status == 2) GTEST_SKIP() << "no offscreen GL context here: " << second.output;
  EXPECT_TRUE(second.exited) << "ends by itself after its time: " << second.output;
  EXPECT_EQ(second.status, 4) << second.output;
  EXPECT_NE(second.output.find("is in use by another fistline"), std::string::npos) << second.output;
  EXPECT_EQ(fl::Storage::ReadText(data / "fistline.log").value_or("").find("in use"), std::string::npos)
      << "the first run's log is not written to";

  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.string().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "the window shows the message: " << second.output;
  auto at = [&](int x, int y) {
    const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The card in the middle is lighter than the screen around it, and it carries the gold title
  // and the white message.
  const auto screen = at(5, 5), card = at(width / 10, height / 2);
  EXPECT_GT(card[0] + card[1] + card[2], screen[0] + screen[1] + screen[2] + 60);
  int gold = 0, white = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto c = at(x, y);
      if (c[0] > 200 && c[1] > 150 && c[1] < 220 && c[2] < 110) ++gold;
      if (c[0] > 230 && c[1] > 230 && c[2] > 230) ++white;
    }
  stbi_image_free(pixels);
  EXPECT_GT(gold, 500);
  EXPECT_GT(white, 1000);
}

TEST(CrashHostile, FilesAndFoldersGetTheirModes) {
  fl::test::TempFolder root;
  const fs::path data = root / "new" / "data";
  const mode_t old = ::umask(022);
  const Outcome o =
      RunGame({"--headless", "--autoplay", "--seconds", "30", "--data-dir", data.string()}, {}, 60.0);
  ::umask(old);
  ASSERT_TRUE(o.exited) << o.output;
  auto mode = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(data), 0755u);
  EXPECT_EQ(mode(root / "new"), 0755u);
  EXPECT_EQ(mode(data / "save.data"), 0600u);
  EXPECT_EQ(mode(data / "fistline.log"), 0644u);
  EXPECT_EQ(mode(data / "analytics.jsonl"), 0644u);
}

}  // namespace
