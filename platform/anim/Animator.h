#pragma once
// Plays clips on a skeleton through named states: play, cross-fade, return states, clip events.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"

namespace fl {

class Skeleton;

// One base layer. Each frame's animation step advances the current state by the game frame
// time times the state's speed and the animator's speed, fires the clip events passed, and
// poses the skeleton (found on the same object unless set). Without a skeleton it still keeps
// time and fires events.
//
// Events: an event fires when playback passes its time in a step, the step's end included
// (and its start too on the first step of a state, so an event at 0 fires). A looping clip
// fires each event once per loop; when one step covers a whole loop or more, each event fires
// once in that step (in the order the loop passes them), never several times in one frame.
// A non-looping clip shorter than a step still fires each of its events once. Events go to
// every enabled component of this object as a message with the event's name. Only the
// current state fires events: the pose being faded out has none. When an event handler
// changes the state, the rest of the old state's events in that step are dropped.
//
// Cross-fades take a snapshot of the pose shown at that moment and blend from it to the new
// state, which plays (and fires its events) from the start of the fade. During the fade the
// current state is the new one.
//
// Switching the object off and on again restarts the default state, when there is one.
class Animator : public Component {
 public:
  struct State {
    State() = default;
    State(std::string name, std::shared_ptr<const AnimationClip> clip, float speed = 1.0f,
          std::string returnTo = {}, float returnFade = 0.25f)
        : name(std::move(name)),
          clip(std::move(clip)),
          speed(speed),
          returnTo(std::move(returnTo)),
          returnFade(returnFade) {}

    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1.0f;        // below zero counts as zero
    std::string returnTo;      // a non-looping clip cross-fades to this state when it ends
    float returnFade = 0.25f;  // that cross-fade's normalised duration
  };

  // Adds a state, replacing one of the same name. The first state added becomes the default
  // state unless one is set.
  void AddState(State state);
  // The same with the clip from AnimationLibrary; false (and logged) when the clip is missing.
  bool AddState(std::string name, std::string_view clipName, float speed = 1.0f, std::string returnTo = {},
                float returnFade = 0.25f);
  // Reads states from content/Animators/<name>.json:
  //   {"default": "Idle", "states": [{"name": "Idle", "clip": "Idle", "speed": 1,
  //     "returnTo": "Idle", "returnFade": 0.2}, ..]}
  // and adds them. On failure adds none, logs and says why in `error`.
  bool LoadStates(std::string_view name, std::string* error = nullptr);
  const State* FindState(std::string_view name) const;
  bool HasState(std::string_view name) const { return FindState(name) != nullptr; }
  void SetDefaultState(std::string name) { defaultState_ = std::move(name); }
  const std::string& DefaultState() const { return defaultState_; }

  // Switches to the state at once, from `normalizedTime` (a fraction of its clip's length).
  // An unknown state is logged and changes nothing; returns false then.
  bool Play(std::string_view state, float normalizedTime = 0.0f);
  // Blends from the pose shown now to the state over `normalizedDuration` times the state's
  // clip length (in clip seconds, so the state's speed shortens it). A duration of 0 plays at
  // once. A cross-fade to the current state restarts it.
  bool CrossFade(std::string_view state, float normalizedDuration, float normalizedTime = 0.0f);

  // The current state's name, "" before any state plays.
  const std::string& CurrentStateName() const;
  // Clip time over clip length since the state began: for a looping clip the whole part
  // counts the loops; a non-looping clip keeps counting past 1 until it returns.
  float NormalizedTime() const;
  // Clip seconds since the state began.
  float StateTime() const;
  bool IsInTransition() const { return fadeDuration_ > 0.0f; }

  float Speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed > 0.0f ? speed : 0.0f; }
  Skeleton* GetSkeleton() const;
  void SetSkeleton(Skeleton* skeleton) {
    skeleton_ = skeleton;
    skeletonSet_ = true;
  }

  // Advances by `deltaTime` game seconds; the animation step calls this every frame.
  void Step(float deltaTime);
  // The pose of the current state (blended with a running fade) at the current time.
  void CurrentPose(AnimationClip::Pose& out) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  int IndexOf(std::string_view name) const;
  void Enter(int state, float normalizedTime);
  // Fires the events passed going from `from` by `advance`; false when a handler changed the
  // state or switched the animator off.
  bool FireEvents(const AnimationClip& clip, float from, float advance, bool includeFrom,
                  unsigned generation);
  bool FireOne(const AnimationClip::Event& e, unsigned generation);
  void ApplyPose();

  std::vector<State> states_;
  std::string defaultState_;
  int current_ = -1;
  float time_ = 0.0f;        // clip time: within one loop for a looping clip
  int loopCount_ = 0;        // loops completed by a looping clip
  bool freshStart_ = false;  // the next step includes the start time in its event range
  unsigned generation_ = 0;  // bumped at every state change
  float speed_ = 1.0f;
  AnimationClip::Pose fadeFrom_;
  float fadeDuration_ = 0.0f;
  float fadeElapsed_ = 0.0f;
  AnimationClip::Pose pose_;
  Skeleton* skeleton_ = nullptr;
  bool skeletonSet_ = false;
};

}  // namespace fl
