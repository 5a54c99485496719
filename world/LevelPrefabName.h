#pragma once
// Carries the number of a level template on the level object made from it.
#include "platform/core/Component.h"

class LevelPrefabName : public fl::Component {
 public:
  LevelPrefabName() = default;
  explicit LevelPrefabName(int number) : prefabName(number) {}

  // The level object created last; each one registers itself on creation.
  static LevelPrefabName* level;
  // The template's number.
  int prefabName = 0;

  void OnCreate() override;
  void OnDestroy() override;
};
