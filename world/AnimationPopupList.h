#pragma once
// Shows groups of objects one after another, 0.125 s of real time apart, and can stop at
// marked groups until something releases the list (a program-wide stack of waiting lists).
#include <vector>

#include "platform/core/Component.h"

namespace fl {
class SceneObject;
}

class AnimationPopupList : public fl::Component {
 public:
  // One group of objects shown together.
  struct ChildList {
    std::vector<fl::SceneObject*> child;
    // The list stops after showing this group.
    bool isBreakPoint = false;
    // Shown by the full step; no longer hidden when the list is disabled.
    bool activated = false;
  };
  // The groups in showing order.
  struct Parent {
    std::vector<ChildList> childList;
  };

  // Seconds of real time between two groups.
  static constexpr float kStepTime = 0.125f;

  // The plain mode: each enabling replays the whole sequence and break points are ignored
  // for the first group.
  bool onlyAnimationList = true;
  Parent parentList;
  // Lists that stopped at a break point, most recent last; lives for the whole program.
  static std::vector<AnimationPopupList*> breakPoints;

  // The plain step: shows the next group and schedules the full step.
  void ActivateElementOld();
  // The full step: shows the next group, marks it shown, and stops at a break point.
  void ActivateElement();
  // Hides every group and starts over (plain mode).
  void DisableAllChildrenOld();
  // Hides the groups not yet shown and keeps the place (other mode).
  void DisableAllChildren();
  void AddBreakPoint();
  // Continues this list if its object is active in the scene.
  void RemoveBreakPoint();
  // Releases the list that stopped last.
  static void RemoveLastBreakPoint();

  int CurrentIndex() const { return currentIndex; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ShowGroup(const ChildList& group) const;
  void ScheduleNext();

  int currentIndex = 0;
};
