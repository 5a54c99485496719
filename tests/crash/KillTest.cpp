// The headless autoplay killed with SIGKILL at many seeded moments, most of them inside a
// save (FISTLINE_SAVE_PAUSE_US makes every save step wait and log what it writes): after
// each kill the save file holds the last completed record or the one being written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/SaveFile.h"
#include "platform/content/Storage.h"
#include "tests/platform/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kKills = 200;
constexpr const char* kPauseMicroseconds = "1500";
constexpr const char* kTempPrefix = ".save.data.tmp-";

const fs::path kProgram = fs::path(FL_BUILD_DIR) / "fistline";

// Starts the game headless on the autoplay in `data`, quiet; returns its process id.
pid_t StartGame(const fs::path& data, int seed, const char* seconds, bool pause) {
  pid_t child = ::fork();
  if (child != 0) return child;
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::dup2(null, 2);
  if (pause)
    ::setenv("FISTLINE_SAVE_PAUSE_US", kPauseMicroseconds, 1);
  else
    ::unsetenv("FISTLINE_SAVE_PAUSE_US");
  const std::string seedText = std::to_string(seed);
  ::execl(kProgram.c_str(), "fistline", "--headless", "--autoplay", "--seconds", seconds, "--seed",
          seedText.c_str(), "--data-dir", data.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

std::string ReadFrom(const fs::path& path, std::uintmax_t offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uintmax_t SizeOf(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

std::optional<Bytes> FromHex(const std::string& hex) {
  if (hex.size() % 2) return std::nullopt;
  Bytes bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    bytes.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  }
  return bytes;
}

// The last complete line of `log` holding `marker`, as the bytes it names.
std::optional<Bytes> LastRecord(const std::string& log, const std::string& marker) {
  std::optional<Bytes> last;
  for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const std::size_t start = at + marker.size();
    const std::size_t end = log.find('\n', start);
    if (end == std::string::npos) break;  // cut off by the kill: that save had not begun
    if (auto bytes = FromHex(log.substr(start, end - start))) last = bytes;
  }
  return last;
}

std::set<std::string> Temporaries(const fs::path& data) {
  std::set<std::string> names;
  for (const std::string& name : fl::test::TempFolder::EntriesOf(data))
    if (name.rfind(kTempPrefix, 0) == 0) names.insert(name);
  return names;
}

TEST(CrashKill, SaveFileIsTheLastOrTheCurrentRecordAfterEveryKill) {
  ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
  fl::test::TempFolder data;
  const fs::path save = data / "save.data";
  const fs::path log = data / "fistline.log";
  std::mt19937 rng(20240607);
  // Up to 0.8 s after the start: some kills land in start-up, most inside or between saves.
  std::uniform_int_distribution<int> delayMs(0, 800);

  std::optional<Bytes> onDisk;  // the save file before the current run
  std::set<std::string> leftOver;
  int insideSave = 0, completedSaves = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const std::uintmax_t logStart = SizeOf(log);
    const pid_t child = StartGame(data.Path(), kill, "100000", true);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself with status " << status;

    // The log is rotated when full: this run's lines may begin in the older generation.
    const std::string runLog = SizeOf(log) >= logStart
                                   ? ReadFrom(log, logStart)
                                   : ReadFrom(fs::path(log.string() + ".1"), logStart) + ReadFrom(log, 0);
    const std::optional<Bytes> writing = LastRecord(runLog, "SA: writing save record ");
    const std::optional<Bytes> saved = LastRecord(runLog, "SA: saved record ");
    if (saved) ++completedSaves;
    if (writing && writing != saved) ++insideSave;

    // The file holds the last completed record (of this run, else the one from before) or
    // the one being written; without a save begun it is untouched.
    std::set<Bytes> allowed;
    const std::optional<Bytes> lastDone = saved ? saved : onDisk;
    if (lastDone) allowed.insert(*lastDone);
    if (writing) allowed.insert(*writing);
    const std::optional<Bytes> now = fl::Storage::ReadAll(save);
    if (lastDone) {
      ASSERT_TRUE(now) << "save.data is gone after a completed save";
    }
    if (now) {
      ASSERT_FALSE(now->empty()) << "save.data is empty";
      std::string error;
      ASSERT_TRUE(StandardAssets::SaveFile::Decode(*now, &error)) << error;
      ASSERT_TRUE(allowed.count(*now)) << "save.data holds an older record than the last completed save";
    }
    onDisk = now;

    // A run that began a save had started up, which clears the litter of earlier runs; it
    // may leave only its own temporary file.
    const std::set<std::string> temps = Temporaries(data.Path());
    if (writing) {
      for (const std::string& name : temps) {
        ASSERT_EQ(name, kTempPrefix + std::to_string(child));
      }
    } else {
      for (const std::string& name : temps) {
        ASSERT_TRUE(leftOver.count(name)) << name;
      }
    }
    leftOver = temps;
  }
  // Most kills must have found the game inside a save, or the test proves little.
  EXPECT_GE(insideSave, kKills / 4);
  EXPECT_GE(completedSaves, kKills / 2);

  // A start that runs to its end removes what the killed runs left, and keeps the record.
  const pid_t last = StartGame(data.Path(), kKills, "2", false);
  int status = 0;
  ASSERT_EQ(::waitpid(last, &status, 0), last);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Temporaries(data.Path()).empty());
  const std::optional<Bytes> final = fl::Storage::ReadAll(save);
  ASSERT_TRUE(final);
  EXPECT_TRUE(StandardAssets::SaveFile::Decode(*final));
  std::cout << "[ kills    ] " << kKills << " kills, " << insideSave << " inside a save, " << completedSaves
            << " runs completed at least one save\n";
}

}  // namespace
