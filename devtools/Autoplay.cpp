#include "devtools/Autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "progression/UpgradeButton.h"

using StandardAssets::SA;

namespace {

// Real seconds between two presses of interface controls, so each press lands on a settled screen.
constexpr double kControlPause = 0.4;
// Real seconds the result panels stay up before next or retry is pressed, as a person reads them.
constexpr double kResultPause = 1.5;
// The game scene's build index.
constexpr int kGameScene = 1;

bool Shown(const fl::SceneObject* object) { return object && object->ActiveInHierarchy(); }

fl::SceneObject* ShownObject(fl::Scene& scene, const char* name) {
  fl::SceneObject* object = scene.Find(name);
  return Shown(object) ? object : nullptr;
}

bool IsUnder(const fl::SceneObject* object, const fl::SceneObject& root) {
  return object && object->GetTransform().IsChildOf(root.GetTransform());
}

}  // namespace

Autoplay::Autoplay(TapFunction tap, double tapsPerSecond, std::FILE* out)
    : tap_(std::move(tap)), tapInterval_(tapsPerSecond > 0.0 ? 1.0 / tapsPerSecond : 0.0), out_(out) {}

void Autoplay::OnUpdate() {
  if (!fl::Engine::HasCurrent()) return;
  fl::Engine& engine = fl::Engine::Current();
  fl::Scene& scene = engine.CurrentScene();
  const double dt = engine.GetClock().RealFrameTime();
  controlClock_ += dt;
  if (scene.BuildIndex() != kGameScene || !SA::SaveData || &scene != scene_) {
    // A new game scene (the next attempt) starts from its menu.
    scene_ = scene.BuildIndex() == kGameScene ? &scene : nullptr;
    phase_ = Phase::Waiting;
    return;
  }
  const bool playing = SA::IsGame();
  if (playing) {
    if (phase_ != Phase::Playing) {
      phase_ = Phase::Playing;
      levelStart_ = engine.GetClock().Time();
      tapClock_ = 0.0;
      ended_ = false;
    }
    tapClock_ += dt;
    StepPlaying(scene);
    return;
  }
  if (phase_ == Phase::Playing) {
    // The level has just ended; its panel appears a moment later.
    phase_ = Phase::Ended;
    levelStart_ = engine.GetClock().Time() - levelStart_;
  }
  if (phase_ == Phase::Ended) {
    StepEnded(scene);
    return;
  }
  if (ShownObject(scene, "Start Button")) {
    if (phase_ != Phase::Menu) {
      phase_ = Phase::Menu;
      controlClock_ = 0.0;
    }
    StepMenu(scene);
  }
}

void Autoplay::StepMenu(fl::Scene& scene) {
  if (controlClock_ < kControlPause) return;
  // Greedy: the cheapest affordable upgrade, again and again while one is affordable.
  if (fl::SceneObject* upgrade = CheapestAffordable(scene, nullptr)) {
    if (Press(*upgrade)) ++upgradesBought_;
    return;
  }
  if (fl::SceneObject* start = ShownObject(scene, "Start Button")) Press(*start);
}

void Autoplay::StepPlaying(fl::Scene& scene) {
  // The upgrade tutorial's panel holds the fight until its upgrade is bought.
  if (fl::SceneObject* upgrade = CheapestAffordable(scene, nullptr)) {
    if (controlClock_ >= kControlPause && Press(*upgrade)) ++upgradesBought_;
    return;
  }
  if (tapInterval_ <= 0.0 || tapClock_ < tapInterval_) return;
  // A tap takes two frames (press, release); taps never pile up faster than that.
  tapClock_ = std::min(tapClock_ - tapInterval_, tapInterval_);
  fl::Vec2 point;
  if (PlayFieldPoint(&point)) tap_(point);
}

void Autoplay::StepEnded(fl::Scene& scene) {
  fl::SceneObject* next = ShownObject(scene, "Next Button");
  fl::SceneObject* retry = ShownObject(scene, "Retry Button");
  if (!next && !retry) return;
  if (!ended_) {
    ended_ = true;
    RecordEnd(next != nullptr);
    controlClock_ = 0.0;
  }
  if (controlClock_ < kResultPause) return;
  if (Press(next ? *next : *retry)) controlClock_ = -2.0;  // the reload's fade takes a while
}

bool Autoplay::Press(const fl::SceneObject& control) {
  const fl::UiRect* rect = control.GetComponent<fl::UiRect>();
  if (!rect) return false;
  const fl::Rect r = rect->ScreenRect();
  const fl::Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  // Something on top (a fade, another panel) would take the press: wait until it is gone.
  if (!IsUnder(fl::UiSystem::Raycast(centre), control)) return false;
  controlClock_ = 0.0;
  tap_(centre);
  return true;
}

fl::SceneObject* Autoplay::CheapestAffordable(fl::Scene& scene, const fl::SceneObject* root) const {
  fl::SceneObject* best = nullptr;
  double bestCost = std::numeric_limits<double>::infinity();
  for (UpgradeButton* button : scene.FindComponents<UpgradeButton>()) {
    const fl::SceneObject& object = button->Owner();
    if (!Shown(&object) || (root && !IsUnder(&object, *root))) continue;
    // What the button shows: the buyable look, not the maximum marker, and its cost.
    if (!Shown(button->canBuy) || Shown(button->max)) continue;
    const double cost = button->txtCosts ? std::strtod(button->txtCosts->String().c_str(), nullptr) : 0.0;
    if (cost < bestCost) {
      bestCost = cost;
      best = &button->Owner();
    }
  }
  return best;
}

bool Autoplay::PlayFieldPoint(fl::Vec2* point) const {
  const float w = static_cast<float>(fl::Screen::Width());
  const float h = static_cast<float>(fl::Screen::Height());
  static constexpr fl::Vec2 kCandidates[] = {
      {0.5f, 0.55f}, {0.5f, 0.65f}, {0.62f, 0.5f}, {0.38f, 0.7f}, {0.7f, 0.35f}};
  for (const fl::Vec2 c : kCandidates) {
    const fl::Vec2 p{c.x * w, c.y * h};
    if (!fl::UiSystem::Raycast(p)) {
      *point = p;
      return true;
    }
  }
  return false;
}

void Autoplay::RecordEnd(bool win) {
  LevelResult result;
  // A win has already been counted in the saved level.
  result.level = win ? SA::GetLevel() : SA::GetLevel() + 1;
  result.win = win;
  result.seconds = levelStart_;
  result.money = SA::SaveData->money;
  result.enemyIndex = SA::SaveData->enemyIndex;
  results_.push_back(result);
  if (out_)
    fmt::print(out_, "level {:>4}  {:<4}  {:7.1f} s  money {:>10.0f}  enemy index {:>6}  upgrades {}/{}/{}\n",
               result.level, win ? "win" : "lose", result.seconds, static_cast<double>(result.money),
               result.enemyIndex, SA::SaveData->upgradeLevelHealth, SA::SaveData->upgradeLevelPower,
               SA::SaveData->upgradeLevelIncome);
  if (out_) std::fflush(out_);
}

int Autoplay::LongestLosingStreak(std::size_t levels) const {
  int longest = 0;
  int run = 0;
  for (const LevelResult& r : results_) {
    if (r.level > static_cast<int>(levels)) break;
    run = r.win ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

void Autoplay::PrintSummary() const {
  if (!out_) return;
  int wins = 0;
  double firstWin = -1.0;
  int firstLoss = 0;
  for (const LevelResult& r : results_) {
    if (r.win) {
      ++wins;
      if (firstWin < 0.0 && r.level == 1) firstWin = r.seconds;
    } else if (firstLoss == 0) {
      firstLoss = r.level;
    }
  }
  const int losses = static_cast<int>(results_.size()) - wins;
  fmt::print(out_, "summary: {} levels ended, {} won, {} lost", results_.size(), wins, losses);
  if (firstWin >= 0.0) fmt::print(out_, ", level 1 won in {:.1f} s", firstWin);
  if (firstLoss > 0) fmt::print(out_, ", first loss at level {}", firstLoss);
  fmt::print(out_, ", longest losing streak in levels 1-30: {}", LongestLosingStreak(30));
  // What the save file holds, as last written whole; the game may be further on when saves failed.
  if (const StandardAssets::SaveData* saved = SA::Hide::LastWritten()) {
    const StandardAssets::SaveData& s = *saved;
    fmt::print(out_, "; saved level {}, enemy index {}, money {:.0f}, upgrades health {} power {} income {}",
               s.level, s.enemyIndex, static_cast<double>(s.money), s.upgradeLevelHealth, s.upgradeLevelPower,
               s.upgradeLevelIncome);
    if (SA::SaveData && !(*SA::SaveData == s))
      fmt::print(out_, " (the game reached level {}, enemy index {}, which is not saved)",
                 SA::SaveData->level, SA::SaveData->enemyIndex);
  } else {
    fmt::print(out_, "; nothing saved");
  }
  fmt::print(out_, ", {} upgrades bought\n", upgradesBought_);
  std::fflush(out_);
}
