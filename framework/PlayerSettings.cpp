/*
 * Keeps one set of the player's values in memory and carries it to a JSON file and to the audio
 * mixer. Load fills the set through FromJson and ends in Apply. Each single-value setter copies
 * the current set, changes one field and hands the copy to Set, which clamps, applies and then
 * saves. Reading is all or nothing: one bad field rejects the whole text. When Load decides that
 * the file must stay untouched it raises a flag, and Save refuses until Reset or another Load
 * lowers it.
 */
#include "framework/PlayerSettings.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

#include "framework/FocusPause.h"
#include "platform/audio/Audio.h"
#include "platform/content/JsonText.h"
#include "platform/content/Storage.h"
#include "platform/core/Log.h"

namespace StandardAssets {
namespace {

PlayerSettings::Values g_values;
// The file at the path is not a regular file (a FIFO, a device, a folder): it is left
// alone, and this run's changes are not written over it.
bool g_leaveAlone = false;

// A name next to the file that nothing uses yet, for a file that could not be read.
std::filesystem::path AsideName(const std::filesystem::path& file) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The UTC stamp takes 16 characters and has no colons or spaces, so it fits the buffer and can
  // be part of a file name.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = file.string() + ".unreadable-" + stamp;
  std::filesystem::path candidate = base;
  // If the name is taken, for example by a file set aside within the same second, "-2" is tried,
  // then "-3", so the earlier copy is kept.
  for (int n = 2; fl::Storage::Exists(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

bool ReadBool(const nlohmann::json& j, const char* key, bool& out, std::string& error) {
  auto it = j.find(key);
  // An absent field counts as success and leaves the caller's default in place; only a wrong type
  // fails.
  if (it == j.end()) return true;
  if (!it->is_boolean()) {
    error = std::string("field \"") + key + "\": expected true or false, found " + fl::JsonText::Quote(*it);
    return false;
  }
  out = it->get<bool>();
  return true;
}

// A volume field: a number, rounded and clamped to 0..100.
bool ReadVolume(const nlohmann::json& j, const char* key, int& out, bool& found, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_number() || !std::isfinite(it->get<double>())) {
    error = std::string("field \"") + key + "\": expected a volume from 0 to 100, found " +
            fl::JsonText::Quote(*it);
    return false;
  }
  // Clamping comes before the conversion, so a huge number cannot overflow the int: 72.6 gives 73,
  // -5 gives 0 and 250 gives 100.
  out = static_cast<int>(std::lround(std::clamp(it->get<double>(), 0.0, 100.0)));
  // Lets FromJson tell a volume given by the file from a default, which the old sound switch may
  // replace.
  found = true;
  return true;
}

}  // namespace

std::filesystem::path PlayerSettings::FilePath() { return fl::Storage::ConfigFolder() / kFileName; }

const PlayerSettings::Values& PlayerSettings::Current() { return g_values; }

std::string_view PlayerSettings::NameOf(ScreenEffects effects) {
  // A negative value becomes a very large index here, so it also ends in the empty name.
  const auto i = static_cast<std::size_t>(effects);
  return i < kScreenEffectsNames.size() ? kScreenEffectsNames[i] : std::string_view{};
}

std::string PlayerSettings::ToJson(const Values& values) {
  // The ordered type writes the fields in the order they are added below; the plain json type
  // would sort them by name.
  nlohmann::ordered_json j;
  j["effectsVolume"] = values.effectsVolume;
  j["musicVolume"] = values.musicVolume;
  j["haptics"] = values.haptics;
  j["screenEffects"] = std::string(NameOf(values.screenEffects));
  j["holdToStrike"] = values.holdToStrike;
  return j.dump(2) + "\n";
}

std::optional<PlayerSettings::Values> PlayerSettings::FromJson(std::string_view text, std::string* error) {
  // Holds the first problem found; empty at the end means success. The chain of reads below stops
  // at the first field that fails, so a later one cannot overwrite its message.
  std::string own;
  std::string parseError;
  const std::optional<nlohmann::json> parsed = fl::JsonText::Parse(text, &parseError);
  const nlohmann::json j = parsed ? *parsed : nlohmann::json();
  Values values;
  if (!parsed) {
    own = parseError;
  } else if (!j.is_object()) {
    own = "expected an object, found " + fl::JsonText::Quote(j);
  } else if (bool sound = true, effectsFound = false, musicFound = false;
             ReadBool(j, "sound", sound, own) &&
             ReadVolume(j, "effectsVolume", values.effectsVolume, effectsFound, own) &&
             ReadVolume(j, "musicVolume", values.musicVolume, musicFound, own) &&
             ReadBool(j, "haptics", values.haptics, own) &&
             ReadBool(j, "holdToStrike", values.holdToStrike, own)) {
    // The old on/off switch stands for a volume that the file does not give.
    if (!sound) {
      // With "sound" false and only "musicVolume" 40 in the file, the effects go to 0 and the
      // music stays at 40.
      if (!effectsFound) values.effectsVolume = 0;
      if (!musicFound) values.musicVolume = 0;
    }
    if (auto it = j.find("screenEffects"); it != j.end()) {
      bool found = false;
      if (it->is_string())
        for (std::size_t i = 0; i < kScreenEffectsNames.size(); ++i)
          if (kScreenEffectsNames[i] == it->get<std::string>()) {
            values.screenEffects = static_cast<ScreenEffects>(i);
            found = true;
          }
      if (!found)
        own = "field \"screenEffects\": expected full, reduced or off, found " + fl::JsonText::Quote(*it);
    }
  }
  if (!own.empty()) {
    if (error) *error = own;
    return std::nullopt;
  }
  return values;
}

void PlayerSettings::Load() {
  g_values = Values{};
  g_leaveAlone = false;
  const std::filesystem::path path = FilePath();
  std::string error;
  fl::Storage::ReadProblem problem = fl::Storage::ReadProblem::None;
  std::optional<std::string> text = fl::Storage::ReadText(path, &error, kMaxFileBytes, &problem);
  // Text that was read but does not parse ends in the last branch below, where the file is moved
  // aside.
  std::optional<Values> read = text ? FromJson(*text, &error) : std::nullopt;
  if (read) {
    g_values = *read;
  } else if (problem == fl::Storage::ReadProblem::Missing) {
    // First start: the defaults, silently.
  } else if (problem == fl::Storage::ReadProblem::NotRegular || problem == fl::Storage::ReadProblem::Failed) {
    g_leaveAlone = true;
    fl::Log::Warning(error + "; using the default settings, and leaving the file as it is");
  } else {
    // Damaged or too large: the player's bytes are kept beside, and the next change writes
    // a fresh file.
    const std::filesystem::path aside = AsideName(path);
    std::string moveError;
    if (fl::Storage::Move(path, aside, &moveError)) {
      fl::Log::Warning(path.string() + ": " + error + "; moved it to " + aside.string() +
                       " and using the default settings");
    } else {
      // The damaged file is still at its path, so a later save would replace the bytes that could
      // not be moved.
      g_leaveAlone = true;
      fl::Log::Warning(path.string() + ": " + error +
                       "; using the default settings, and leaving the file as it is (" + moveError + ")");
    }
  }
  Apply();
}

bool PlayerSettings::Save() {
  // No second warning here: Load gave one when it raised the flag.
  if (g_leaveAlone) return false;
  std::string error;
  if (!fl::Storage::EnsureFolder(fl::Storage::ConfigFolder(), &error) ||
      !fl::Storage::AtomicReplace(FilePath(), std::string_view(ToJson(g_values)), &error)) {
    fl::Log::Warning(FilePath().string() + ": the settings could not be saved: " + error);
    return false;
  }
  return true;
}

void PlayerSettings::Set(const Values& values) {
  g_values = values;
  // Set can be called directly with a whole set of values, so the volumes are clamped here as
  // well, before they reach the mixer and the file.
  g_values.effectsVolume = std::clamp(g_values.effectsVolume, 0, kMaxVolume);
  g_values.musicVolume = std::clamp(g_values.musicVolume, 0, kMaxVolume);
  Apply();
  // The result is not used: if saving fails, the new values still hold for this run.
  Save();
}

void PlayerSettings::SetEffectsVolume(int percent) {
  Values v = g_values;
  v.effectsVolume = std::clamp(percent, 0, kMaxVolume);
  Set(v);
}

void PlayerSettings::SetMusicVolume(int percent) {
  Values v = g_values;
  v.musicVolume = std::clamp(percent, 0, kMaxVolume);
  Set(v);
}

void PlayerSettings::SetHaptics(bool on) {
  Values v = g_values;
  v.haptics = on;
  Set(v);
}

void PlayerSettings::SetHoldToStrike(bool on) {
  Values v = g_values;
  v.holdToStrike = on;
  Set(v);
}

void PlayerSettings::SetScreenEffects(ScreenEffects effects) {
  Values v = g_values;
  v.screenEffects = effects;
  Set(v);
}

float PlayerSettings::VolumeGain(int percent) {
  const float f = static_cast<float>(std::clamp(percent, 0, kMaxVolume)) / static_cast<float>(kMaxVolume);
  // For example 50 % gives 0.5 * 0.5 = 0.25, and 10 % gives 0.01.
  return f * f;
}

void PlayerSettings::Apply() {
  fl::AudioMixer& mixer = fl::Audio::Mixer();
  mixer.SetGroupVolume(fl::AudioMixer::Group::effects, VolumeGain(g_values.effectsVolume));
  mixer.SetGroupVolume(fl::AudioMixer::Group::music, VolumeGain(g_values.musicVolume));
  // Muting is separate from the group volumes, so moving a volume while the game is paused for
  // focus does not bring the sound back.
  mixer.SetMuted(FocusPause::IsPaused());
}

void PlayerSettings::Reset() {
  g_values = Values{};
  // Save is allowed again after this.
  g_leaveAlone = false;
  Apply();
}

float PlayerSettings::ShakeFactor() {
  switch (g_values.screenEffects) {
    case ScreenEffects::full:
      return 1.0f;
    case ScreenEffects::reduced:
      return 0.5f;
    // Off, and also a value outside the enumeration, gives no shake.
    default:
      return 0.0f;
  }
}

// Reduced already blocks flashes, although it keeps half of the shake.
bool PlayerSettings::FlashesAllowed() { return g_values.screenEffects == ScreenEffects::full; }

}  // namespace StandardAssets
