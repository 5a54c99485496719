/*
 * Assembles the level events' fields from the level spawner and the save record and hands them to
 * EventScript, and paces haptic pulses through a shared flag. Each update advances the gate's
 * timer while the flag is down. Without a spawner or a save record the fields fall back to zeros,
 * with the loop number at 1.
 */
#include "progression/GameManager.h"

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/core/Clock.h"
#include "platform/services/FieldValue.h"
#include "telemetry/EventScript.h"
#include "world/LevelSpawnManager.h"

using StandardAssets::EventScript;
using StandardAssets::SA;

GameManager* GameManager::instance = nullptr;
bool GameManager::canPlayHaptic = false;

namespace {

int LevelStarts() { return SA::SaveData ? SA::SaveData->levelStarts : 0; }

// The level numbers every level event carries, from the level spawner.
void AddLevelFields(fl::FieldMap& map, int levelCountValue) {
  const LevelSpawnManager* spawner = LevelSpawnManager::scr;
  map.Add("level_number", spawner ? spawner->levelNumber : 0);
  map.Add("level_name", spawner ? spawner->levelName : 0);
  map.Add("level_count", levelCountValue);
  // Counts loops from 1, so loops 0 is sent as 1; the unsigned sum keeps the largest int from
  // overflowing.
  map.Add("level_loop", static_cast<int>(static_cast<unsigned>(spawner ? spawner->loops : 0) + 1u));
  map.Add("level_random", std::string("False"));
  map.Add("level_type", std::string("normal"));
}

int LevelNumber() { return LevelSpawnManager::scr ? LevelSpawnManager::scr->levelNumber : 0; }

}  // namespace

void GameManager::OnCreate() { instance = this; }

void GameManager::OnDestroy() {
  // Only the registered instance clears the pointer, so a manager destroyed after another took its
  // place leaves the new one registered.
  if (instance == this) instance = nullptr;
}

void GameManager::OnUpdate() { CheckHaptic(); }

void GameManager::CheckHaptic() {
  if (canPlayHaptic) return;
  // Time adds up only while the gate is closed. With 0.03 s frames it opens on the fourth, at
  // 0.12, and the surplus 0.02 is dropped.
  hapticTime += fl::Clock::Current().FrameTime();
  if (hapticTime >= 0.1f) {
    canPlayHaptic = true;
    hapticTime = 0.0f;
  }
}

void GameManager::AddMoney(int) {}

void GameManager::EventLevelStart() {
  fl::FieldMap map;
  AddLevelFields(map, LevelStarts());
  EventScript::LevelStart(map);
  EventScript::LevelStart("levelStart_" + EventScript::PaddedLevel(LevelNumber()));
}

// Sends a count one above that of the start event for the same stored value: with 4 stored, start
// carries 4 and end carries 5.
void GameManager::EventLevelEnd(bool win) {
  fl::FieldMap map;
  // Wraps like the stored 32-bit count instead of overflowing.
  AddLevelFields(map, static_cast<int>(static_cast<unsigned>(LevelStarts()) + 1u));
  map.Add("result", std::string(win ? "win" : "lose"));
  map.Add("progress", 100);
  map.Add("continue", 0);
  EventScript::LevelEnd(map);
  EventScript::LevelEnd(LevelNumber(), win);
}

void GameManager::EventTutorial(std::string step) {
  fl::FieldMap map;
  map.Add("level_number", LevelNumber());
  map.Add("step_name", std::move(step));
  EventScript::CustomEvent("tutorial", map);
}

void GameManager::EventCustomExample() {
  fl::FieldMap map;
  map.Add("level_number", LevelNumber());
  EventScript::CustomEvent("example", map);
}
