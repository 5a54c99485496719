#pragma once
// The player's own settings (effects and music volumes, haptics, screen effects), kept in
// settings.json in the configuration folder apart from the save record, and applied to the
// game as soon as they change.
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace StandardAssets {

class PlayerSettings {
 public:
  // How much the screen moves and flashes.
  enum class ScreenEffects { full = 0, reduced = 1, off = 2 };
  // The enumerator names, indexed by value; the file stores these.
  static constexpr std::array<std::string_view, 3> kScreenEffectsNames{"full", "reduced", "off"};

  // A volume in percent, 0 (silent) to 100 (as authored).
  static constexpr int kMaxVolume = 100;

  struct Values {
    int effectsVolume = kMaxVolume;
    int musicVolume = kMaxVolume;
    bool haptics = true;
    ScreenEffects screenEffects = ScreenEffects::full;
    // Against tap fatigue: while the pointer is held during a level, the fighter strikes as
    // often as its cool-down lets it.
    bool holdToStrike = false;
    bool operator==(const Values&) const = default;
  };

  static constexpr const char* kFileName = "settings.json";
  // A settings file larger than this is treated as damaged (the game writes under 200 bytes).
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} * 1024;
  // The configuration folder followed by settings.json.
  static std::filesystem::path FilePath();

  static const Values& Current();

  // Reads the file: a missing file gives the defaults silently; a malformed or oversized one
  // is moved aside, with the defaults and one warning naming the file and what is wrong; a
  // FIFO, device or folder at the path gives the defaults with one warning and is left alone
  // (nothing is written over it this run). Applies what it read.
  static void Load();
  // Writes the current values to the file all at once; false (after one warning) on failure.
  static bool Save();
  // Takes the values, applies them and saves them.
  static void Set(const Values& values);
  // Volumes outside 0..100 are clamped.
  static void SetEffectsVolume(int percent);
  static void SetMusicVolume(int percent);
  static void SetHaptics(bool on);
  static void SetScreenEffects(ScreenEffects effects);
  static void SetHoldToStrike(bool on);
  // Gives the mixer's effects and music groups their volumes, and mutes it while the game is
  // paused for lost focus.
  static void Apply();
  // The loudness factor of a volume: 0 at 0 %, 1 at 100 %, following the square of the
  // percentage so that the steps sound even.
  static float VolumeGain(int percent);
  // Back to the defaults in memory, applied, without touching the file.
  static void Reset();

  // The factor on the camera shake: 1 full, 0.5 reduced, 0 off.
  static float ShakeFactor();
  // Whether full-screen flashes may show (only with full screen effects).
  static bool FlashesAllowed();

  // The file's text for these values.
  static std::string ToJson(const Values& values);
  // The values of a file's text; nothing, with `error` set, when it is malformed. Fields
  // that are absent keep their defaults, unknown fields are ignored. A volume is a number
  // (rounded and clamped to 0..100). A file from before the volumes holds "sound" (true or
  // false) instead: false reads as both volumes 0, true as both 100.
  static std::optional<Values> FromJson(std::string_view text, std::string* error);

  static std::string_view NameOf(ScreenEffects effects);
};

}  // namespace StandardAssets
