/*
 * Runs a button's timed boost and the cooldown that follows it. Multiply requests a reward whose
 * callback starts the boost, unless a boost or cooldown is already running. Each update then steps
 * the boost timer and, once that is full, the cooldown timer; both count in the same activeTime,
 * which is reset at each change of phase. Other code asks for the boost by type through the static
 * getters, which read the first matching button in UIManager's list.
 */
#include "progression/MultiplierButton.h"

#include <algorithm>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "progression/ScreenPlacement.h"
#include "progression/UIManager.h"
#include "telemetry/AdScript.h"
#include "world/CustomPopUp.h"
#include "world/EventSounds.h"

namespace {

MultiplierButton* FirstOfType(MultiplierButtonType type) {
  // Other types have no lookup, so the getters answer 0 and false for them, as they do when no
  // button matches.
  if (type != MultiplierButtonType::xCash && type != MultiplierButtonType::xPower) return nullptr;
  if (!UIManager::scr) return nullptr;
  for (MultiplierButton* button : UIManager::scr->multiplierButtons)
    if (button && button->multiplierButtonType == type) return button;
  return nullptr;
}

std::string_view TypeName(MultiplierButtonType type) {
  const auto i = static_cast<std::size_t>(type);
  // An out-of-range type yields an empty name instead of reading past the table.
  return i < kMultiplierButtonTypeNames.size() ? kMultiplierButtonTypeNames[i] : std::string_view{};
}

void Show(fl::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

float MultiplierButton::GetMultiplyValue(MultiplierButtonType type) {
  const MultiplierButton* button = FirstOfType(type);
  return button ? button->multiplyValue : 0.0f;
}

bool MultiplierButton::GetStatus(MultiplierButtonType type) {
  const MultiplierButton* button = FirstOfType(type);
  return button && button->isBoostActive;
}

void MultiplierButton::OnCreate() {
  // If several entries carry the same mark, the last one wins. The copies drop the marks, which
  // matter only for this choice.
  for (const Timer& entry : timers) {
    const Timer copy{entry.timerObject, entry.timerPos, entry.text, entry.fill, false, false};
    if (entry.useThis) curTimer = copy;
    if (entry.reUseTimer) reUseTimer = copy;
  }
  Show(curTimer.timerObject, false);
  Show(reUseTimer.timerObject, false);
}

void MultiplierButton::Multiply() {
  // One callback per button: a new request replaces the old one.
  newAction = [this] { CheckBoost(); };
  StandardAssets::AdScript::StartReward(TypeName(multiplierButtonType), newAction);
}

void MultiplierButton::CheckBoost() {
  // A reward that arrives during a boost or cooldown changes nothing: it neither extends nor
  // restarts the timer.
  if (!isBoostActive && !isInCoolDown) ActivateBoost();
}

// Raises or drops the boost flag directly, without the sound, the backs or the timers of a normal
// boost.
void MultiplierButton::SetUnlimited(bool value) {
  isUnlimitedActive = value;
  isBoostActive = value;
}

void MultiplierButton::ActivateBoost() {
  isBoostActive = true;
  EventSounds::Play(EventSounds::Event::boostStart);
  Show(activeBack, false);
  Show(deactiveBack, true);
  ShowTimer(curTimer);
  ShowTimer(reUseTimer);
}

// Called when the cooldown ends, not the boost, so the active back returns only once the button
// can be used again.
void MultiplierButton::DeactivateBoost() {
  isBoostActive = false;
  Show(activeBack, true);
  Show(deactiveBack, false);
}

void MultiplierButton::ShowTimer(Timer& timer) {
  if (!timer.timerObject) return;
  const fl::UiRect* own = Owner().GetComponent<fl::UiRect>();
  // Starts the timer at the button's own centre; StepTimer then glides it to its resting place.
  if (timer.timerPos && own) ScreenPlacement::SetCenter(*timer.timerPos, ScreenPlacement::Center(*own));
  timer.timerObject->SetActive(true);
  if (auto* popUp = timer.timerObject->GetComponent<CustomPopUp>()) popUp->StartPopUP();
}

void MultiplierButton::HideTimer(Timer& timer) {
  if (!timer.timerObject) return;
  if (auto* popUp = timer.timerObject->GetComponent<CustomPopUp>())
    popUp->StartPopDOWN();
  else
    timer.timerObject->SetActive(false);
}

bool MultiplierButton::StepTimer(Timer& timer, float duration, float dt) {
  activeTime += dt;
  if (timer.fill) timer.fill->SetFillAmount(1.0f - activeTime / duration);
  // Adding 1 before truncating keeps the last second from showing 0: with 0.5 s left the text
  // reads 1, with 7.7 s left it reads 8.
  if (timer.text) timer.text->SetString(std::to_string(static_cast<int>(duration - activeTime + 1.0f)));
  if (timer.timerPos && timerPos) {
    const fl::Vec3 at = ScreenPlacement::Center(*timer.timerPos);
    const fl::Vec3 anchor = ScreenPlacement::Center(*timerPos);
    // Covers a share of the remaining distance each frame, 20% at 0.02 s, so the motion slows as
    // it nears the anchor. The clamp stops frames longer than 0.1 s from overshooting.
    ScreenPlacement::SetCenter(*timer.timerPos, at + (anchor - at) * std::clamp(dt * 10.0f, 0.0f, 1.0f));
  }
  return activeTime >= duration;
}

void MultiplierButton::OnUpdate() {
  // Unlimited mode freezes both phases, so the boost flag it raised cannot run out.
  if (isUnlimitedActive) return;
  const float dt = fl::Clock::Current().FrameTime();
  if (isBoostActive && StepTimer(curTimer, effectDuration, dt)) {
    isInCoolDown = true;
    isBoostActive = false;
    // Must be zero before the cooldown check below, which already runs in this same frame and
    // counts from it.
    activeTime = 0.0f;
    HideTimer(curTimer);
    EventSounds::Play(EventSounds::Event::boostEnd);
  }
  if (isInCoolDown && StepTimer(reUseTimer, coolDownDuration, dt)) {
    isInCoolDown = false;
    activeTime = 0.0f;
    DeactivateBoost();
    HideTimer(reUseTimer);
  }
}
