// The record side of the framework facade: the settings, the text styles, the save record
// and the save file.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Curve.h"
#include "platform/content/Resources.h"
#include "platform/content/Storage.h"
#include "platform/core/Log.h"
#include "platform/services/JsonLinesSink.h"
#include "progression/GlobalSettings.h"

namespace StandardAssets {
namespace fs = std::filesystem;

std::shared_ptr<SettingsData> SA::Settings;
std::unique_ptr<SaveData> SA::SaveData;
std::shared_ptr<TextSettingsData> SA::TextSettingsData;

namespace {

// How saving stands in this run; Hide::Load starts it afresh.
struct SaveState {
  // An existing save file could be neither read nor moved aside: it is left exactly as it
  // is, and nothing is written over it for the rest of the run.
  bool disabled = false;
  // The last save failed and its error was logged; the next success logs one line.
  bool failing = false;
};
SaveState g_save;
// The record the save file holds as far as this run knows: the one read at start-up, then
// each one written whole.
std::optional<SaveData> g_lastWritten;

// The save record is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxSaveFileBytes = 4096;

// The highest enemy index play can give with `level` levels won, by the game's rules: the
// enemies of level L are P + 1 .. P + N (P the enemies of all earlier levels, N the level's
// rounded count); after the level's last enemy the level is counted first and the index then
// starts the next level, and a fighter dying while its beaten enemy is still handed over can
// leave P + 2. A count of 0 or less is won by the level's first enemy, which carries the index
// ahead of the later levels; the bound follows that too. Past the largest index there is no
// bound (the index saturates there).
std::int64_t HighestEnemyIndex(const fl::Curve& counts, std::int32_t level) {
  constexpr std::int64_t kTop = std::numeric_limits<std::int32_t>::max();
  // From `tabled` on the counts are taken as constant, as the game's own sums take them.
  const int tabled = GlobalSettings::TabledLevels(counts);
  auto count = [&](std::int64_t l) -> std::int64_t {
    return GlobalSettings::RoundCount(counts.Evaluate(static_cast<float>(std::min<std::int64_t>(l, tabled))));
  };
  std::int64_t previous = 0;  // P of level l
  std::int64_t highest = std::max<std::int64_t>(count(0), 2);
  std::int64_t l = 0;
  for (; l < std::min<std::int64_t>(level, tabled) && highest < kTop; ++l) {
    previous += count(l);
    highest = std::max(highest + 1, previous + std::max<std::int64_t>(count(l + 1), 2));
  }
  if (highest >= kTop) return kTop;
  if (level > l) {
    // Every later level has the constant count c: P grows by c a level and the highest index
    // by at least one.
    const std::int64_t k = level - l, c = count(tabled);
    previous += k * c;
    highest = std::max(highest + k, previous + std::max<std::int64_t>(c, 2));
  }
  // The current level's own count is read from the curve at the level itself.
  const std::int64_t own = GlobalSettings::RoundCount(counts.Evaluate(static_cast<float>(level)));
  return std::min(kTop, std::max(highest, previous + own));
}

// The enemy counts per level of the shipped content, or nothing when it cannot be read (the
// game scene reports that itself).
std::optional<fl::Curve> EnemyCounts() {
  std::string error;
  const auto json = fl::Resources::LoadJson("Progression", &error);
  if (!json) return std::nullopt;
  const fl::ContentReader progression("Progression.json", *json);
  fl::Curve curve = progression.RequireChild("globalSettings").RequireCurve("enemyNumberPerLevel");
  if (!progression.Ok()) return std::nullopt;
  return curve;
}

// Values no play can produce, brought to the nearest that play can; what was changed is
// listed in `changes`. Values play can produce are kept exactly. `counts` is the content's
// enemy count per level, when known.
bool Repair(SaveData& record, const std::optional<fl::Curve>& counts, std::string* changes) {
  auto note = [&](const std::string& what) { *changes += (changes->empty() ? "" : ", ") + what; };
  if (record.level < 0) {
    note("level " + std::to_string(record.level) + " to 0");
    record.level = 0;
  }
  if (record.enemyIndex < 1) {
    note("enemy index " + std::to_string(record.enemyIndex) + " to 1");
    record.enemyIndex = 1;
  }
  if (counts) {
    const std::int64_t highest = HighestEnemyIndex(*counts, record.level);
    if (record.enemyIndex > highest) {
      note("enemy index " + std::to_string(record.enemyIndex) + " to " + std::to_string(highest) +
           ", the highest play reaches by level " + std::to_string(std::int64_t{record.level} + 1));
      record.enemyIndex = static_cast<std::int32_t>(highest);
    }
  }
  if (!std::isfinite(record.money) || record.money < 0.0f) {
    const float repaired = std::isnan(record.money) || record.money < 0.0f ? 0.0f : 3.4028235e38f;
    note("money " + std::string(std::isnan(record.money) ? "NaN" : std::to_string(record.money)) + " to " +
         (repaired == 0.0f ? std::string("0") : std::string("the largest amount")));
    record.money = repaired;
  }
  std::int32_t* upgrades[] = {&record.upgradeLevelHealth, &record.upgradeLevelPower,
                              &record.upgradeLevelIncome};
  const char* names[] = {"health", "power", "income"};
  for (int i = 0; i < 3; ++i)
    if (*upgrades[i] < 0) {
      note(std::string(names[i]) + " upgrades " + std::to_string(*upgrades[i]) + " to 0");
      *upgrades[i] = 0;
    }
  return !changes->empty();
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// A name next to the save file that nothing uses yet.
fs::path AsideName(const std::string& file) {
  const std::string base = file + ".unreadable-" + UtcStamp();
  fs::path candidate = base;
  for (int n = 2; fl::Storage::Exists(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

void KeepUntouched(const std::string& message) {
  g_save.disabled = true;
  fl::Log::Warning("SA: " + message +
                   "; starting from a fresh record, and progress of this run will not be saved so the file "
                   "stays as it is");
}

// Test hook for the kill test: FISTLINE_SAVE_PAUSE_US=N makes every save sleep N
// microseconds before each step of the replace, and log the bytes it starts and finishes
// writing, so a killer can land inside a save and check the file against the log. Unset
// (every normal run) it costs one lookup per run.
class SavePause : public fl::StorageFaults {
 public:
  static SavePause* FromEnvironment() {
    static SavePause* pause = []() -> SavePause* {
      const char* text = std::getenv("FISTLINE_SAVE_PAUSE_US");
      if (!text || !*text) return nullptr;
      const long us = std::strtol(text, nullptr, 10);
      return us > 0 ? new SavePause(us) : nullptr;  // lives for the run
    }();
    return pause;
  }
  int Inject(fl::StorageStep) override {
    std::this_thread::sleep_for(std::chrono::microseconds(us_));
    return 0;
  }
  static std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
      text.push_back(digits[b >> 4]);
      text.push_back(digits[b & 15]);
    }
    return text;
  }

 private:
  explicit SavePause(long us) : us_(us) {}
  long us_;
};

// Reads the save file into SA::SaveData; every failure leaves a fresh record there.
void LoadData() {
  const std::string& path = SA::Hide::savePath();
  SA::SaveData = std::make_unique<StandardAssets::SaveData>();
  if (path.empty()) return;  // no data folder; Save reports it
  // A run killed in the middle of a save leaves its temporary file; nothing reads it.
  if (int removed = fl::Storage::RemoveStaleTemporaries(path))
    fl::Log::Info("SA: removed " + std::to_string(removed) + " temporary file(s) an interrupted save left");

  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return;
  if (ec) {
    KeepUntouched("cannot look at the save file " + path + ": " + ec.message());
    return;
  }

  std::string readError;
  fl::Storage::ReadProblem problem = fl::Storage::ReadProblem::None;
  auto bytes = fl::Storage::ReadAll(path, &readError, kMaxSaveFileBytes, &problem);
  if (!bytes && problem == fl::Storage::ReadProblem::NotRegular) {
    KeepUntouched(readError + " (left alone)");
    return;
  }
  if (!bytes && problem != fl::Storage::ReadProblem::TooLarge) {
    KeepUntouched(readError);
    return;
  }

  std::string decodeError = readError;
  std::optional<SaveData> record = bytes ? SaveFile::Decode(*bytes, &decodeError) : std::nullopt;
  std::string repairs;
  if (record && !Repair(*record, EnemyCounts(), &repairs)) {
    *SA::SaveData = *record;
    g_lastWritten = *record;
    return;
  }

  fs::path aside = AsideName(path);
  std::string moveError;
  if (!fl::Storage::Move(path, aside, &moveError)) {
    KeepUntouched("the save file " + path +
                  (record ? " holds values no play can give (" + repairs + ")"
                          : " is not a save record (" + decodeError + ")") +
                  " and could not be moved aside: " + moveError);
    return;
  }
  if (!record) {
    fl::Log::Warning("SA: the save file " + path + " is not a save record (" + decodeError +
                     "); moved it to " + aside.string() + " and started from a fresh record");
    return;
  }
  fl::Log::Warning("SA: the save file " + path + " holds values no play can give; moved it to " +
                   aside.string() + " and repaired the record (" + repairs + ")");
  *SA::SaveData = *record;
  SA::Save();
}

// The step LoadSaveData of Load.
void LoadSaveData() {
  if (SA::Settings->loadSettings.loadSaveData) {
    if (!SA::SaveData) SA::SaveData = std::make_unique<StandardAssets::SaveData>();
    LoadData();
  } else {
    SA::SaveData = std::make_unique<StandardAssets::SaveData>();
  }
}

}  // namespace

// Computed from the data folder in force at each call, so a test that changes the folder
// sees the new path; the text only changes when the folder does. Empty when there is no
// data folder at all.
const std::string& SA::Hide::savePath() {
  static std::string path;
  fs::path folder = fl::Storage::DataFolder();
  std::string current = folder.empty() ? std::string() : (folder / "save.data").string();
  if (current != path) path = std::move(current);
  return path;
}

const SaveData* SA::Hide::LastWritten() { return g_lastWritten ? &*g_lastWritten : nullptr; }

void SA::Hide::Load() {
  g_save = SaveState{};
  g_lastWritten.reset();
  LoadSettings();
  LoadSaveData();
}

void SA::Hide::LoadSettings() {
  LoadSettingsData();
  LoadTextSettings();
}

void SA::Hide::LoadSettingsData() {
  std::string warning;
  std::shared_ptr<SettingsData> loaded = SettingsData::LoadFromContent("SettingsData", &warning);
  if (!warning.empty())
    fl::Log::Warning("SA: " + warning +
                     (loaded ? "; going on without text styles" : "; using the default settings"));
  Settings = loaded ? std::move(loaded) : std::make_shared<SettingsData>();
  if (SettingsData::DevelopmentSwitch())
    Settings->releaseSettings.buildType = SettingsData::BuildType::development;
}

bool SA::IsDevelopment() {
  return Settings && Settings->releaseSettings.buildType == SettingsData::BuildType::development;
}

void SA::Hide::LoadTextSettings() { TextSettingsData = Settings ? Settings->uiSettings.textStyles : nullptr; }

void SA::Save() {
  if (Settings && !Settings->loadSettings.loadSaveData) return;
  if (g_save.disabled) return;

  const std::vector<std::uint8_t> bytes = SaveFile::Encode(SaveData ? *SaveData : StandardAssets::SaveData());
  const std::string& path = Hide::savePath();
  std::string error;
  bool saved = false;
  if (path.empty()) {
    error = "there is no data folder (HOME is not set and none was given)";
  } else {
    SavePause* pause = SavePause::FromEnvironment();
    if (pause) {
      fl::Storage::SetFaults(pause);
      fl::Log::Info("SA: writing save record " + SavePause::Hex(bytes));
    }
    // The save is the player's alone to read.
    constexpr unsigned kSaveMode = 0600;
    saved = fl::Storage::AtomicReplace(path, bytes, &error, kSaveMode);
    // The folder may not exist yet on the very first save.
    if (!saved && !fl::Storage::Exists(fs::path(path).parent_path()) && fl::Storage::EnsureDataFolder(&error))
      saved = fl::Storage::AtomicReplace(path, bytes, &error, kSaveMode);
    // Short of space: the logs give way to the save, and it tries once more.
    if (!saved) {
      const fs::path folder = fs::path(path).parent_path();
      const bool logFreed = fl::Log::GiveWay();
      const bool analyticsFreed = fl::JsonLinesSink::GiveWay(folder / "analytics.jsonl");
      if (logFreed || analyticsFreed) saved = fl::Storage::AtomicReplace(path, bytes, &error, kSaveMode);
      if (saved) fl::Log::Warning("SA: the disk was full; emptied the logs to make room for the save");
    }
    if (pause) {
      fl::Storage::SetFaults(nullptr);
      if (saved) fl::Log::Info("SA: saved record " + SavePause::Hex(bytes));
    }
  }

  if (saved) {
    g_lastWritten = SaveData ? *SaveData : StandardAssets::SaveData();
    if (g_save.failing) fl::Log::Info("SA: saving progress works again: " + path);
    g_save.failing = false;
  } else if (!g_save.failing) {
    g_save.failing = true;
    fl::Log::Error("SA: could not save progress (" + error +
                   "); the game goes on and the next save tries again");
  }
}

}  // namespace StandardAssets
