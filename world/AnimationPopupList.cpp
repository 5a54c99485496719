/*
 * Steps through groups of objects with a chain of timers: a step shows the group at currentIndex,
 * advances the index and schedules the next step. Enabling starts the chain and disabling hides
 * groups, each in a plain or a full variant chosen by onlyAnimationList. A break group ends the
 * chain and puts the list on the static stack, from which it is later continued.
 */
#include "world/AnimationPopupList.h"

#include <algorithm>

#include "framework/SA.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

using StandardAssets::SA;

std::vector<AnimationPopupList*> AnimationPopupList::breakPoints;

void AnimationPopupList::OnEnable() {
  if (onlyAnimationList)
    ActivateElementOld();
  else
    ActivateElement();
}

void AnimationPopupList::OnDisable() {
  if (onlyAnimationList)
    DisableAllChildrenOld();
  else
    DisableAllChildren();
}

void AnimationPopupList::OnDestroy() {
  // The stack outlives scenes; a list that goes while waiting must not stay on it.
  std::erase(breakPoints, this);
}

void AnimationPopupList::ShowGroup(const ChildList& group) const {
  for (fl::SceneObject* o : group.child) {
    if (!o) {
      fl::Log::Warning("SA: AnimationPopupList - a missing object in the group");
      continue;
    }
    o->SetActive(true);
  }
}

// With three groups the steps come at 0, 0.125 and 0.25 s; a fourth finds the index at 3 and ends
// the chain. An empty list never gets here.
void AnimationPopupList::ScheduleNext() {
  StartRoutine(SA::Timer(kStepTime, [this] { ActivateElement(); }));
}

void AnimationPopupList::ActivateElementOld() {
  if (currentIndex >= static_cast<int>(parentList.childList.size())) return;
  if (currentIndex >= 0) ShowGroup(parentList.childList[static_cast<std::size_t>(currentIndex)]);
  ++currentIndex;
  ScheduleNext();
}

void AnimationPopupList::ActivateElement() {
  if (currentIndex >= static_cast<int>(parentList.childList.size())) return;
  if (currentIndex >= 0) {
    ChildList& group = parentList.childList[static_cast<std::size_t>(currentIndex)];
    const bool isBreak = group.isBreakPoint;
    group.activated = true;
    ShowGroup(group);
    // Returning here leaves currentIndex on the break group, so whoever continues the list must
    // advance it first.
    if (isBreak) {
      AddBreakPoint();
      SA::Hide::Log("ret");
      return;
    }
  }
  ++currentIndex;
  ScheduleNext();
}

void AnimationPopupList::DisableAllChildrenOld() {
  for (const ChildList& group : parentList.childList)
    for (fl::SceneObject* o : group.child)
      if (o) o->SetActive(false);
  currentIndex = 0;
}

void AnimationPopupList::DisableAllChildren() {
  for (const ChildList& group : parentList.childList) {
    // Groups already shown keep their state, so a list enabled again goes on from its place.
    if (group.activated) continue;
    for (fl::SceneObject* o : group.child)
      if (o) o->SetActive(false);
  }
}

void AnimationPopupList::AddBreakPoint() { breakPoints.push_back(this); }

void AnimationPopupList::RemoveBreakPoint() {
  // In full mode an inactive list loses nothing: its next enabling runs this same step.
  if (Owner().ActiveInHierarchy()) ActivateElement();
}

void AnimationPopupList::RemoveLastBreakPoint() {
  if (breakPoints.empty()) return;
  AnimationPopupList* list = breakPoints.back();
  ++list->currentIndex;
  list->RemoveBreakPoint();
  breakPoints.pop_back();
}
