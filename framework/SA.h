#pragma once
// The framework facade: shared state of a run and the operations that start and end levels,
// save progress, change scenes, run timers and play haptics.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace fl {
class SceneObject;
}

namespace StandardAssets {

class Initialize;
class SaveData;
class SettingsData;
class TextSettingsData;

class SA : public fl::Component {
 public:
  // Kinds of haptic feedback; the values are fixed.
  enum class HapticTypes {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    None = 7,
  };

  // Start-up, loading and the framework's silent diagnostics.
  class Hide {
   public:
    // The whole framework start-up, run once by the bootstrap component.
    static void Initialize();
    // Settings first, then the save record.
    static void Load();
    static void LoadSettings();
    static void LoadSettingsData();
    static void LoadTextSettings();
    // The save file: the data folder followed by "/save.data".
    static const std::string& savePath();
    // The record the save file holds as far as this run knows (read at start-up or last
    // written whole); none before the first read or write.
    static const StandardAssets::SaveData* LastWritten();
    // Diagnostics of the framework; they write nothing.
    static void Log(std::string_view message, const fl::SceneObject* context = nullptr);
    static void LogWarning(std::string_view message, const fl::SceneObject* context = nullptr);
    static void LogError(std::string_view message, const fl::SceneObject* context = nullptr);
  };

  // The host of the facade's delayed routines; set when the component is created.
  static SA* instance;
  // The live bootstrap component.
  static StandardAssets::Initialize* Init;
  // The framework settings; set by Hide::LoadSettingsData and kept for the run.
  static std::shared_ptr<StandardAssets::SettingsData> Settings;
  // The player's progress record; may be empty only before Hide::Load.
  static std::unique_ptr<StandardAssets::SaveData> SaveData;
  // The text styles, copied from the settings (may be none).
  static std::shared_ptr<StandardAssets::TextSettingsData> TextSettingsData;

  // The settings say this is a development build (developer keys, panel and objects).
  static bool IsDevelopment();

  static bool IsGame();
  static void SetIsGame(bool value);

  static void StartGame(bool openPanel);
  static void EndGame(bool win, float delay, bool forceEnd, bool openPanel);
  static void ReloadScene(int sceneIndex);
  static void LoadScene(int sceneIndex);
  // Writes the current record to the save file (a fresh record when there is none).
  static void Save();
  static int GetLevel();
  // A routine that waits `time` seconds of real time, then calls `action`.
  static fl::Routine Timer(float time, std::function<void()> action);
  static void PlayHaptic(HapticTypes haptic);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  static bool isGame_;
};

}  // namespace StandardAssets
