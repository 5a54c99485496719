#pragma once
// The analytics facade: the only code that talks to the analytics and app-event services,
// the level timer, and the debug dump of every event to the log.
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/services/FieldValue.h"

namespace StandardAssets {

class EventScript : public fl::Component {
 public:
  // The single instance; a second one disables itself.
  static EventScript* eventScript;
  // Enables the debug dump.
  static bool debug_;

  // App event "levelStart" with the map; restarts the level timer.
  static void LevelStart(const fl::FieldMap& infos);
  // Progression start named eventName; restarts the level timer.
  static void LevelStart(std::string_view eventName);
  // Stops the timer, appends "time" and sends app event "levelFinish".
  static void LevelEnd(fl::FieldMap& infos);
  // Progression complete or fail named after the padded level number.
  static void LevelEnd(int level, bool win);
  // Design event and app event, both named eventName, with the map.
  static void CustomEvent(std::string_view eventName, const fl::FieldMap& infos);
  // Restarts (start true) or stops the level timer; returns the seconds counted.
  static float StartCountLevelTime(bool start);
  static void NextScene();
  static void LoadSceneFinished();

  // "levelComplete_" etc. followed by the level number padded to at least four digits.
  static std::string PaddedLevel(int level);

  float LevelTime() const { return _levelTime; }
  bool Counting() const { return _startCountLevelTime; }

  void OnCreate() override;
  void OnPostUpdate() override;
  void OnDestroy() override;

 private:
  static void DebugValues(std::string_view message, const fl::FieldMap* parameters);

  bool _startCountLevelTime = false;
  float _levelTime = 0.0f;
};

}  // namespace StandardAssets
