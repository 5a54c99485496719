/*
 * Checks how an AnimationPopupList shows its groups one after another, stops at break points and
 * goes on when released. List builds a hidden list with hidden items, a test switches its owner
 * on, Frames moves real time forward, and Shown counts the visible groups. Lists that wait stand
 * on the static stack `breakPoints`, and RemoveLastBreakPoint releases the one on top. The tests
 * cover both values of `onlyAnimationList`, which decides what a list does when it is hidden and
 * shown again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "tests/support/GameHarness.h"
#include "world/AnimationPopupList.h"

namespace {

// Frames of 1/16 s of real time: the 0.125 s step between groups is two frames.
class AnimationPopupListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fl::test::GameHarness::ResetStatics();
    // The stack is static and outlives a test's engine, so it is emptied before and after each
    // test to leave no pointer to a list that is gone.
    AnimationPopupList::breakPoints.clear();
  }
  void TearDown() override { AnimationPopupList::breakPoints.clear(); }

  // An inactive list with `groups` groups of two hidden objects each; `breaks` marks groups.
  AnimationPopupList& List(int groups, std::vector<int> breaks, bool plain) {
    fl::SceneObject& holder = engine.CurrentScene().CreateObject("list " + std::to_string(lists.size()));
    // Inactive while it is put together, so the sequence does not start before the groups are in
    // place; the test starts it by switching the owner on.
    holder.SetActive(false);
    auto& list = holder.AddComponent<AnimationPopupList>();
    list.onlyAnimationList = plain;
    std::vector<std::vector<fl::SceneObject*>> made;
    for (int g = 0; g < groups; ++g) {
      AnimationPopupList::ChildList group;
      for (int k = 0; k < 2; ++k) {
        fl::SceneObject& o = engine.CurrentScene().CreateObject("item", &holder.GetTransform());
        o.SetActive(false);
        group.child.push_back(&o);
      }
      // Stays true once one entry matches: breaks {0, 1} mark the first and second groups.
      for (int b : breaks) group.isBreakPoint |= b == g;
      // The pointers are kept apart from the list's own groups, so a test can alter those and
      // still find its items here.
      made.push_back(group.child);
      list.parentList.childList.push_back(group);
    }
    lists.push_back(&list);
    objects.push_back(made);
    return list;
  }
  // How many groups of list `i` are shown, and that each group is all shown or all hidden.
  int Shown(std::size_t i) {
    int shown = 0;
    for (const auto& group : objects[i]) {
      const bool first = group[0]->ActiveSelf();
      // Reads each item's own flag, so a hidden holder does not make its items count as hidden.
      EXPECT_EQ(group[1]->ActiveSelf(), first);
      shown += first ? 1 : 0;
    }
    return shown;
  }
  void Frames(int n) {
    for (int k = 0; k < n; ++k) engine.RunFrame();
  }

  // Declared before the engine, which uses it and so must be destroyed first. 1/16 has an exact
  // binary value, so two frames add up to exactly 0.125 s.
  fl::HeadlessBackend backend{1.0 / 16.0};
  fl::Engine engine{backend};
  fl::LogCapture log;
  std::vector<AnimationPopupList*> lists;
  std::vector<std::vector<std::vector<fl::SceneObject*>>> objects;
};

TEST_F(AnimationPopupListTest, GroupsAppearAnEighthOfASecondApartAndTheSequenceEnds) {
  AnimationPopupList& list = List(3, {}, false);
  list.Owner().SetActive(true);
  EXPECT_EQ(Shown(0), 1) << "the first group at once";
  Frames(1);
  EXPECT_EQ(Shown(0), 1);
  Frames(1);
  EXPECT_EQ(Shown(0), 2) << "0.125 s";
  Frames(2);
  EXPECT_EQ(Shown(0), 3) << "0.25 s";
  // The step two frames on finds index 3 past the last group; the index stays there and does not
  // wrap round.
  Frames(4);
  EXPECT_EQ(list.CurrentIndex(), 3) << "a fourth step finds no group and ends";
  EXPECT_TRUE(AnimationPopupList::breakPoints.empty());
}

TEST_F(AnimationPopupListTest, BreakPointWaitsUntilReleasedThenContinuesAtOnce) {
  AnimationPopupList& list = List(4, {1}, false);
  list.Owner().SetActive(true);
  // Without the break point, steps at frames 2, 4 and 6 would have shown all four groups by now.
  Frames(8);
  EXPECT_EQ(Shown(0), 2) << "groups one and two, then the list waits";
  ASSERT_EQ(AnimationPopupList::breakPoints.size(), 1u);
  EXPECT_EQ(AnimationPopupList::breakPoints[0], &list);
  // While waiting, the index stays on the break group itself and moves on with the release.
  EXPECT_EQ(list.CurrentIndex(), 1);
  AnimationPopupList::RemoveLastBreakPoint();
  EXPECT_EQ(Shown(0), 3) << "group three at once";
  EXPECT_TRUE(AnimationPopupList::breakPoints.empty());
  Frames(1);
  EXPECT_EQ(Shown(0), 3);
  Frames(1);
  EXPECT_EQ(Shown(0), 4) << "group four 0.125 s later";
}

TEST_F(AnimationPopupListTest, ReleaseIntoAnotherBreakPointKeepsTheListOnTheStackOnce) {
  AnimationPopupList& list = List(3, {0, 1}, false);
  list.Owner().SetActive(true);
  ASSERT_EQ(AnimationPopupList::breakPoints.size(), 1u);
  // The release shows group two within the call. That group is a break point as well, so the list
  // is back on the stack before the call returns; no frame runs in this test.
  AnimationPopupList::RemoveLastBreakPoint();
  EXPECT_EQ(Shown(0), 2);
  ASSERT_EQ(AnimationPopupList::breakPoints.size(), 1u);
  EXPECT_EQ(AnimationPopupList::breakPoints[0], &list);
  AnimationPopupList::RemoveLastBreakPoint();
  EXPECT_EQ(Shown(0), 3);
  EXPECT_TRUE(AnimationPopupList::breakPoints.empty());
  AnimationPopupList::RemoveLastBreakPoint();  // empty stack: nothing
}

TEST_F(AnimationPopupListTest, ReleaseGoesToTheListThatStoppedLast) {
  AnimationPopupList& first = List(3, {0}, false);
  AnimationPopupList& second = List(3, {0}, false);
  first.Owner().SetActive(true);
  second.Owner().SetActive(true);
  // The stack holds first, then second; the release takes second, which shows its next group while
  // first keeps waiting with one.
  AnimationPopupList::RemoveLastBreakPoint();
  EXPECT_EQ(Shown(1), 2);
  EXPECT_EQ(Shown(0), 1);
  ASSERT_EQ(AnimationPopupList::breakPoints.size(), 1u);
  EXPECT_EQ(AnimationPopupList::breakPoints[0], &first);
}

TEST_F(AnimationPopupListTest, PlainModeIgnoresTheFirstBreakPointAndReplaysFromTheStartWhenShownAgain) {
  AnimationPopupList& list = List(3, {0}, true);
  list.Owner().SetActive(true);
  // Group one is marked but does not stop the list: the steps at frames 2 and 4 show the other
  // two.
  Frames(6);
  EXPECT_EQ(Shown(0), 3);
  EXPECT_TRUE(AnimationPopupList::breakPoints.empty());
  list.Owner().SetActive(false);
  // In this mode hiding the owner hides the groups already shown and sets the index back to 0, so
  // the next showing begins with group one.
  EXPECT_EQ(Shown(0), 0);
  EXPECT_EQ(list.CurrentIndex(), 0);
  list.Owner().SetActive(true);
  EXPECT_EQ(Shown(0), 1);
}

TEST_F(AnimationPopupListTest, PlainModeStopsAtABreakPointAfterTheFirstGroup) {
  AnimationPopupList& list = List(3, {1}, true);
  list.Owner().SetActive(true);
  // Six frames are enough for all three groups, so two shown means the break at group two held.
  Frames(6);
  EXPECT_EQ(Shown(0), 2);
  ASSERT_EQ(AnimationPopupList::breakPoints.size(), 1u);
}

TEST_F(AnimationPopupListTest, OtherModeKeepsShownGroupsAndResumesWhereItStopped) {
  AnimationPopupList& list = List(4, {}, false);
  list.Owner().SetActive(true);
  Frames(2);
  EXPECT_EQ(Shown(0), 2);
  objects[0][3][0]->SetActive(true);  // a group not yet shown, switched on by someone else
  objects[0][3][1]->SetActive(true);
  // Hiding the owner here keeps groups one and two, and index 2 names the next group to show.
  // Group four, switched on from outside, is hidden again.
  list.Owner().SetActive(false);  // its pending step goes with it
  EXPECT_EQ(Shown(0), 2) << "only groups not yet shown are hidden";
  EXPECT_EQ(list.CurrentIndex(), 2);
  // Time for two more steps passes while the owner is off, and nothing may appear.
  Frames(4);
  EXPECT_EQ(Shown(0), 2);
  list.Owner().SetActive(true);
  // Group three comes at once when the owner is shown again, and group four two frames later.
  EXPECT_EQ(Shown(0), 3);
  Frames(2);
  EXPECT_EQ(Shown(0), 4);
}

TEST_F(AnimationPopupListTest, MissingEntryIsSkippedWithAWarning) {
  AnimationPopupList& list = List(2, {}, false);
  // The null goes in front of the real items, so the list has to get past it to show them.
  list.parentList.childList[0].child.insert(list.parentList.childList[0].child.begin(), nullptr);
  list.Owner().SetActive(true);
  EXPECT_TRUE(objects[0][0][0]->ActiveSelf());
  EXPECT_TRUE(log.Contains("SA: AnimationPopupList - a missing object in the group"));
  // One missing entry gives exactly one warning.
  EXPECT_EQ(log.Count(fl::LogLevel::Warning), 1);
}

TEST_F(AnimationPopupListTest, AListRemovedWhileWaitingLeavesTheStack) {
  AnimationPopupList& list = List(3, {0}, false);
  list.Owner().SetActive(true);
  ASSERT_EQ(AnimationPopupList::breakPoints.size(), 1u);
  engine.CurrentScene().Destroy(list.Owner());
  // The stack is checked a frame after Destroy, so a removal that takes effect during the frame
  // counts too.
  Frames(1);
  EXPECT_TRUE(AnimationPopupList::breakPoints.empty());
  // With the stack empty, this release must do nothing and not reach the removed list.
  AnimationPopupList::RemoveLastBreakPoint();
}

}  // namespace
