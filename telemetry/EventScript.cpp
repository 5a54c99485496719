/*
 * Sends level starts, level ends and custom events to the services straight from static calls,
 * then dumps each one to the log. Only the timer needs a component in the scene: the first one
 * created claims the static pointer, and its frame update adds up the time. Either LevelStart sets
 * the timer to zero and runs it; the LevelEnd that takes a map stops it and reports the seconds.
 * Without a component the events still go out, with a time of 0.
 */
#include "telemetry/EventScript.h"

#include <fmt/format.h>

#include "framework/SA.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/AppEventService.h"
#include "platform/services/Services.h"

namespace StandardAssets {

EventScript* EventScript::eventScript = nullptr;
bool EventScript::debug_ = true;

// A second instance leaves the pointer alone, so the running timer stays with the first.
void EventScript::OnCreate() {
  if (eventScript && eventScript != this) {
    SetEnabled(false);
    return;
  }
  eventScript = this;
}

// The check keeps a disabled duplicate from clearing the pointer of the instance in use.
void EventScript::OnDestroy() {
  if (eventScript == this) eventScript = nullptr;
}

// Time outside the game state is not counted, though counting stays switched on and resumes by
// itself.
void EventScript::OnPostUpdate() {
  if (_startCountLevelTime && SA::IsGame()) _levelTime += fl::Clock::Current().RealFrameTime();
}

float EventScript::StartCountLevelTime(bool start) {
  // Without the facade's component there is no timer; report nothing counted.
  if (!eventScript) return 0.0f;
  if (start) eventScript->_levelTime = 0.0f;
  // Stopping keeps the seconds, so they can still be read until the next start clears them.
  eventScript->_startCountLevelTime = start;
  return eventScript->_levelTime;
}

// 7 gives "0007", -7 gives "-0007" and 12345 stays whole. Widening before the negation keeps the
// smallest int from overflowing.
std::string EventScript::PaddedLevel(int level) {
  // Like the format "0000": at least four digits, a minus sign in front of the padding.
  if (level < 0) return fmt::format("-{:04}", -static_cast<long long>(level));
  return fmt::format("{:04}", level);
}

void EventScript::LevelStart(const fl::FieldMap& infos) {
  fl::Services::AppEvents().AppEvent("levelStart", infos);
  DebugValues("level_start", &infos);
  StartCountLevelTime(true);
}

void EventScript::LevelStart(std::string_view eventName) {
  fl::Services::Analytics().ProgressionEvent(fl::ProgressionStatus::Start, eventName);
  DebugValues(eventName, nullptr);
  StartCountLevelTime(true);
}

void EventScript::LevelEnd(fl::FieldMap& infos) {
  const float seconds = StartCountLevelTime(false);
  // The entry goes into the caller's own map, with the fraction cut off: 59.9 seconds is sent as
  // 59.
  infos.Add("time", static_cast<int>(seconds));
  // A won level ("True" or "win") and a lost one go out as the same app event; only the
  // "result" entry tells them apart.
  fl::Services::AppEvents().AppEvent("levelFinish", infos);
  DebugValues("level_finish", &infos);
}

// Leaves the timer running; only the overload with the map stops it.
void EventScript::LevelEnd(int level, bool win) {
  const std::string name = (win ? "levelComplete_" : "levelFail_") + PaddedLevel(level);
  fl::Services::Analytics().ProgressionEvent(
      win ? fl::ProgressionStatus::Complete : fl::ProgressionStatus::Fail, name);
  DebugValues(name, nullptr);
}

void EventScript::CustomEvent(std::string_view eventName, const fl::FieldMap& infos) {
  fl::Services::Analytics().DesignEvent(eventName, infos);
  fl::Services::AppEvents().AppEvent(eventName, infos);
  DebugValues(eventName, &infos);
}

void EventScript::NextScene() {}

void EventScript::LoadSceneFinished() {}

// A null map means the event has no parameters, and the message is logged alone.
void EventScript::DebugValues(std::string_view message, const fl::FieldMap* parameters) {
  if (!debug_) return;
  std::string text(message);
  text += "\n";
  if (parameters)
    for (const auto& [key, value] : *parameters) {
      text += key;
      text += " = ";
      text += fl::ToText(value);
      text += "\n";
    }
  fl::Log::Info(text);
}

}  // namespace StandardAssets
