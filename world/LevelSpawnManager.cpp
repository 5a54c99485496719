/*
 * On start, SetValues builds the list of template numbers and SpawnLevel picks one by remainder
 * and passes its resource name to the instantiate callback. The order matters, because ChooseIndex
 * relies on the lvlList and looped that SetValues leaves behind.
 */
#include "world/LevelSpawnManager.h"

#include <fmt/format.h>

#include <string>

#include "framework/SA.h"
#include "platform/core/Log.h"

LevelSpawnManager* LevelSpawnManager::scr = nullptr;
fl::SceneObject* LevelSpawnManager::currentLevel = nullptr;

namespace {

// More templates than any content will hold; keeps a mistyped count from exhausting memory.
constexpr int kMaxLevelCount = 100000;

// A remainder in [0, size) also for negative levels (a developer may set one).
int FloorMod(long long value, long long size) {
  long long r = value % size;
  if (r < 0) r += size;
  return static_cast<int>(r);
}

}  // namespace

std::string LevelSpawnManager::TemplateName(int number) { return "Levels/Level " + std::to_string(number); }

void LevelSpawnManager::OnCreate() { scr = this; }

void LevelSpawnManager::OnDestroy() {
  currentLevel = nullptr;
  if (scr == this) scr = nullptr;
}

void LevelSpawnManager::OnStart() {
  SetValues();
  SpawnLevel();
}

void LevelSpawnManager::SetValues() {
  const int level = StandardAssets::SA::GetLevel();
  // Added as unsigned, because adding one to the largest int would be undefined signed overflow.
  levelNumber = static_cast<int>(static_cast<unsigned>(level) + 1u);

  int count = levelCount < 1 ? 1 : levelCount;
  if (count > kMaxLevelCount) {
    fl::Log::Error(fmt::format("Level templates: levelCount {} is more than {}; using {}", levelCount,
                               kMaxLevelCount, kMaxLevelCount));
    count = kMaxLevelCount;
  }
  lvlList.clear();
  lvlList.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) lvlList.push_back(i);

  // Levels count from zero: with 10 templates, level 9 is the last of the first pass and level 10
  // starts the loop without the tutorials.
  if (level >= static_cast<int>(lvlList.size())) {
    for (int t : tutorialLevels)
      for (auto it = lvlList.begin(); it != lvlList.end(); ++it)
        if (*it == t) {
          // Erasing invalidates the iterator, so the search has to stop here; each number is in
          // the list only once.
          lvlList.erase(it);
          break;
        }
    looped = true;
    if (lvlList.empty()) {
      fl::Log::Error(
          "Level templates: every template is a tutorial level, so none is left to loop over; "
          "no level object is made");
      return;
    }
    // With 10 templates, of which 1 and 2 are tutorials, level 10 gives 8 played over 8 left, so
    // loops is 1, and ChooseIndex returns 0, which is template 3. Level 18 gives 16 and loops is
    // 2.
    const long long played = static_cast<long long>(level) - static_cast<long long>(tutorialLevels.size());
    loops = static_cast<int>(played / static_cast<long long>(lvlList.size()));
  }
}

int LevelSpawnManager::ChooseIndex(int level) const {
  if (lvlList.empty()) return -1;
  const long long size = static_cast<long long>(lvlList.size());
  const long long base = looped
                             ? static_cast<long long>(level) - static_cast<long long>(tutorialLevels.size())
                             : static_cast<long long>(level);
  return FloorMod(base, size);
}

void LevelSpawnManager::SpawnLevel() {
  if (!spawn) return;
  std::string name;
  if (openThis && !openThisLevel.empty()) {
    // A level opened by name leaves levelName unchanged.
    name = openThisLevel;
  } else {
    const int index = ChooseIndex(StandardAssets::SA::GetLevel());
    if (index < 0) return;  // already reported by SetValues
    levelName = lvlList[static_cast<std::size_t>(index)];
    name = TemplateName(levelName);
  }
  obj = name;
  if (!instantiate) {
    fl::Log::Error("Level templates: no template builder is set; no level object is made");
    return;
  }
  currentLevel = instantiate(name);
}
