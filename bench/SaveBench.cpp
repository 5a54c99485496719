// Cost of saving progress, against the same bytes written with bare system calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "framework/SettingsData.h"
#include "platform/content/Storage.h"
#include "platform/core/Log.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The least a durable replace can do: write a temporary, flush it, rename it over the
// target, flush the folder.
bool FloorReplace(const std::string& folder, const std::string& temp, const std::string& target,
                  const std::vector<std::uint8_t>& bytes) {
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  ok = ::fsync(dir) == 0 && ok;
  ::close(dir);
  return ok;
}

// SA::Save and the floor, interleaved in one run on the same folder so both see the same
// disk; the ratio of their total times is the overhead of the save path.
void BM_SaveAgainstFloor(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("fl-savebench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fl::Storage::SetDataFolder(folder);
  using namespace StandardAssets;
  SA::Settings = std::make_shared<SettingsData>();
  SA::SaveData = std::make_unique<StandardAssets::SaveData>();

  const std::string folderText = folder.string();
  const std::string floorTemp = (folder / ".floor.data.tmp").string();
  const std::string floorTarget = (folder / "floor.data").string();

  Clock::duration saveTime{}, floorTime{};
  bool ok = true;
  std::int64_t n = 0;
  for (auto _ : state) {
    SA::SaveData->money += 1.0f;
    const std::vector<std::uint8_t> bytes = SaveFile::Encode(*SA::SaveData);
    // Alternate which goes first so neither always follows the other's flush.
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == (n % 2 == 0)) {
        auto t0 = Clock::now();
        SA::Save();
        saveTime += Clock::now() - t0;
      } else {
        auto t0 = Clock::now();
        ok = FloorReplace(folderText, floorTemp, floorTarget, bytes) && ok;
        floorTime += Clock::now() - t0;
      }
    }
    ++n;
  }
  if (!ok || fl::Storage::ReadAll(folder / "save.data").value_or(std::vector<std::uint8_t>{}) !=
                 SaveFile::Encode(*SA::SaveData))
    state.SkipWithError("a write failed");

  using us = std::chrono::duration<double, std::micro>;
  state.counters["save_us"] = us(saveTime).count() / static_cast<double>(n);
  state.counters["floor_us"] = us(floorTime).count() / static_cast<double>(n);
  state.counters["save_over_floor"] = us(saveTime).count() / us(floorTime).count();

  SA::Settings.reset();
  SA::SaveData.reset();
  fl::Storage::SetDataFolder({});
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_SaveAgainstFloor)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
