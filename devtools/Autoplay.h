#pragma once
// The automatic player: reads the game scene's controls and presses them like a person would
// (start, the cheapest affordable upgrades, next or retry), taps the play field at a set rate
// while a level runs, and reports every level that ends.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Scene;
class SceneObject;
}  // namespace fl

class Autoplay : public fl::Component {
 public:
  // How a press reaches the game: a tap at a screen position in pixels.
  using TapFunction = std::function<void(fl::Vec2)>;

  // One level that ended.
  struct LevelResult {
    int level = 0;  // 1-based number of the level played
    bool win = false;
    double seconds = 0.0;  // game time from the start press to the end of the level
    float money = 0.0f;
    int enemyIndex = 0;
  };

  Autoplay(TapFunction tap, double tapsPerSecond, std::FILE* out = stdout);

  const std::vector<LevelResult>& Results() const { return results_; }
  int UpgradesBought() const { return upgradesBought_; }
  // Prints the summary of the run.
  void PrintSummary() const;
  // The longest run of lost levels in a row among the first `levels` results.
  int LongestLosingStreak(std::size_t levels) const;

  void OnUpdate() override;

 private:
  enum class Phase { Waiting, Menu, Playing, Ended };

  void StepMenu(fl::Scene& scene);
  void StepPlaying(fl::Scene& scene);
  void StepEnded(fl::Scene& scene);
  // Presses the centre of a shown control; false when it has no screen rectangle.
  bool Press(const fl::SceneObject& control);
  // The cheapest affordable upgrade button shown under `root` (any when null), or null.
  fl::SceneObject* CheapestAffordable(fl::Scene& scene, const fl::SceneObject* root) const;
  // A point of the play field with no control under it.
  bool PlayFieldPoint(fl::Vec2* point) const;
  void RecordEnd(bool win);

  TapFunction tap_;
  double tapInterval_;
  std::FILE* out_;
  Phase phase_ = Phase::Waiting;
  const fl::Scene* scene_ = nullptr;
  double tapClock_ = 0.0;
  double controlClock_ = 0.0;
  double levelStart_ = 0.0;
  bool ended_ = false;
  int upgradesBought_ = 0;
  std::vector<LevelResult> results_;
};
