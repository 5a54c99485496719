/*
 * Keeps a static pointer to the newest instance, which an older one leaves alone when destroyed.
 */
#include "world/LevelPrefabName.h"

LevelPrefabName* LevelPrefabName::level = nullptr;

void LevelPrefabName::OnCreate() { level = this; }

void LevelPrefabName::OnDestroy() {
  if (level == this) level = nullptr;
}
