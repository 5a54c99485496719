#pragma once
// Chooses the level template of the current level, counts how often the templates have
// looped, and creates the level object from the template's content.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace fl {
class SceneObject;
}

class LevelSpawnManager : public fl::Component {
 public:
  // Makes the level object from a template resource name ("Levels/Level 3"); returns nullptr
  // when the template is missing or unusable (it reports why).
  using TemplateInstantiator = std::function<fl::SceneObject*(std::string_view resourceName)>;

  // The single instance of the game scene; cleared when it goes.
  static LevelSpawnManager* scr;
  // The level object created from the chosen template; cleared when the manager goes.
  static fl::SceneObject* currentLevel;

  // Number of level templates, numbered 1 to levelCount; values below 1 count as 1.
  int levelCount = 1;
  // Template numbers played only in the first pass.
  std::vector<int> tutorialLevels;
  // Debug switch: use openThisLevel (a template resource name) instead of the numbered ones.
  bool openThis = false;
  std::string openThisLevel;
  // When false no level object is made.
  bool spawn = true;
  // Builds the level object; set by the scene assembly.
  TemplateInstantiator instantiate;

  std::vector<int> lvlList;
  bool looped = false;
  int levelNumber = 0;
  int levelName = 0;
  int loops = 0;
  // The template resource that was instantiated ("" for none).
  std::string obj;

  // The resource name of a numbered level template.
  static std::string TemplateName(int number);

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void SetValues();
  void SpawnLevel();
  // Index into lvlList for this level, or -1 when the list is empty.
  int ChooseIndex(int level) const;
};
