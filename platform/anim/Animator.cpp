/*
 * Plays one clip at a time out of a list of named states and writes the resulting pose to a
 * skeleton. Play and CrossFade both go through Enter, which sets the clip time and bumps
 * generation_; Step then advances that time, poses the bones, sends the events passed and last
 * starts the return cross-fade. The current state is kept as an index in current_, with -1 for
 * none yet. Event handlers may call back into the animator in the middle of Step, and the
 * generation number is how Step notices a change of state.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Skeleton.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"

namespace fl {

namespace {
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
}  // namespace

// ---------------------------------------------------------------- states

void Animator::AddState(State state) {
  if (!state.clip) {
    Log::Warning("Animator on '" + Owner().Name() + "': state \"" + state.name + "\" has no clip; not added");
    return;
  }
  if (defaultState_.empty()) defaultState_ = state.name;
  const int i = IndexOf(state.name);
  // Replaced in its slot rather than erased and added, because current_ is an index; if this state
  // is playing, the next step goes on from the same time_ in the new clip.
  if (i >= 0)
    states_[static_cast<size_t>(i)] = std::move(state);
  else
    states_.push_back(std::move(state));
}

bool Animator::AddState(std::string name, std::string_view clipName, float speed, std::string returnTo,
                        float returnFade) {
  auto clip = AnimationLibrary::Get(clipName);
  if (!clip) return false;
  AddState(State{std::move(name), std::move(clip), speed, std::move(returnTo), returnFade});
  return true;
}

bool Animator::LoadStates(std::string_view name, std::string* error) {
  const std::string resource = "Animators/" + std::string(name);
  auto fail = [&](const std::string& message) {
    Log::Error(message);
    if (error) *error = message;
    return false;
  };
  std::string why;
  auto json = Resources::LoadJson(resource, &why);
  if (!json) return fail(why);
  ContentReader r(resource + ".json", *json);
  // Gathered aside and added only after the checks have passed, so a bad file leaves states_ as it
  // was; clips already fetched stay in AnimationLibrary.
  std::vector<State> states;
  for (const ContentReader& s : r.RequireArray("states")) {
    State state;
    state.name = s.RequireString("name");
    const std::string clipName = s.RequireString("clip");
    state.speed = s.Float("speed", 1.0f);
    state.returnTo = s.String("returnTo");
    state.returnFade = s.Float("returnFade", 0.25f);
    if (!r.Ok()) return fail(r.Error());
    std::string clipError;
    state.clip = AnimationLibrary::Get(clipName, &clipError);
    if (!state.clip)
      return fail(r.File() + ": field \"" + s.Path() + ".clip\": no clip \"" + clipName + "\" (" + clipError +
                  ")");
    states.push_back(std::move(state));
  }
  const std::string defaultState = r.String("default", states.empty() ? std::string() : states.front().name);
  if (!r.Ok()) return fail(r.Error());
  auto known = [&](const std::string& n) {
    return std::any_of(states.begin(), states.end(), [&](const State& s) { return s.name == n; }) ||
           HasState(n);
  };
  // Checked after the whole list is read, since a state may return to one listed later or to one
  // the animator already had.
  for (size_t i = 0; i < states.size(); ++i)
    if (!states[i].returnTo.empty() && !known(states[i].returnTo))
      return fail(r.File() + ": field \"states[" + std::to_string(i) + "].returnTo\": no state named \"" +
                  states[i].returnTo + "\"");
  if (!defaultState.empty() && !known(defaultState))
    return fail(r.File() + ": field \"default\": no state named \"" + defaultState + "\"");
  for (State& s : states) AddState(std::move(s));
  if (!defaultState.empty()) defaultState_ = defaultState;
  return true;
}

int Animator::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

const Animator::State* Animator::FindState(std::string_view name) const {
  const int i = IndexOf(name);
  // Points into states_, so adding another state may leave it dangling.
  return i < 0 ? nullptr : &states_[static_cast<size_t>(i)];
}

Skeleton* Animator::GetSkeleton() const {
  return skeletonSet_ ? skeleton_ : Owner().GetComponent<Skeleton>();
}

// ---------------------------------------------------------------- playback

const std::string& Animator::CurrentStateName() const {
  static const std::string none;
  return current_ < 0 ? none : states_[static_cast<size_t>(current_)].name;
}

float Animator::StateTime() const {
  if (current_ < 0) return 0.0f;
  return static_cast<float>(loopCount_) * states_[static_cast<size_t>(current_)].clip->Length() + time_;
}

float Animator::NormalizedTime() const {
  if (current_ < 0) return 0.0f;
  return static_cast<float>(loopCount_) + time_ / states_[static_cast<size_t>(current_)].clip->Length();
}

void Animator::Enter(int state, float normalizedTime) {
  current_ = state;
  const AnimationClip& clip = *states_[static_cast<size_t>(state)].clip;
  normalizedTime = std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.0f) : 0.0f;
  loopCount_ = 0;
  time_ = normalizedTime * clip.Length();
  // Starting a looping 2 s clip at 2.25 gives time_ 4.5, split into loopCount_ 2 and time_ 0.5. A
  // non-looping clip keeps the full value.
  if (clip.Loops() && time_ >= clip.Length()) {
    loopCount_ = static_cast<int>(std::floor(time_ / clip.Length()));
    time_ = std::clamp(time_ - static_cast<float>(loopCount_) * clip.Length(), 0.0f, clip.Length());
    if (time_ >= clip.Length()) time_ = 0.0f;
  }
  freshStart_ = true;
  ++generation_;
}

bool Animator::Play(std::string_view state, float normalizedTime) {
  const int i = IndexOf(state);
  if (i < 0) {
    Log::Warning("Animator on '" + Owner().Name() + "': no state \"" + std::string(state) + "\"");
    return false;
  }
  fadeDuration_ = 0.0f;
  Enter(i, normalizedTime);
  return true;
}

bool Animator::CrossFade(std::string_view state, float normalizedDuration, float normalizedTime) {
  const int i = IndexOf(state);
  if (i < 0) {
    Log::Warning("Animator on '" + Owner().Name() + "': no state \"" + std::string(state) + "\"");
    return false;
  }
  // In clip seconds: 0.25 of a 2 s clip is 0.5, which Step uses up in 0.25 s of game time at speed
  // 2. The negated test below also sends a NaN duration to the immediate switch.
  const float duration = normalizedDuration * states_[static_cast<size_t>(i)].clip->Length();
  if (!(duration > 0.0f) || current_ < 0) {
    // Nothing shown yet to blend from, or no fade asked for.
    fadeDuration_ = 0.0f;
    Enter(i, normalizedTime);
    return true;
  }
  AnimationClip::Pose shown;  // not straight into fadeFrom_, which the running fade reads
  CurrentPose(shown);
  fadeFrom_ = shown;
  fadeDuration_ = duration;
  fadeElapsed_ = 0.0f;
  Enter(i, normalizedTime);
  return true;
}

void Animator::CurrentPose(AnimationClip::Pose& out) const {
  if (current_ < 0) {
    out.Reset();
    return;
  }
  states_[static_cast<size_t>(current_)].clip->Sample(time_, out);
  if (fadeDuration_ > 0.0f) {
    // The weight runs from 0, the snapshot alone, to 1, the new state alone.
    const float w = Smooth(fadeElapsed_ / fadeDuration_);
    for (size_t b = 0; b < out.rotation.size(); ++b)
      out.rotation[b] = Nlerp(fadeFrom_.rotation[b], out.rotation[b], w);
    out.hipsOffset = fadeFrom_.hipsOffset + (out.hipsOffset - fadeFrom_.hipsOffset) * w;
  }
}

void Animator::ApplyPose() {
  Skeleton* skeleton = GetSkeleton();
  if (!skeleton) return;
  CurrentPose(pose_);
  for (int b = 0; b < kHumanBoneCount; ++b) {
    const HumanBone kind = HumanBoneAt(b);
    // Clip rotations are relative to the rest pose, so they are multiplied onto it; a bone the
    // skeleton lacks is skipped.
    if (Transform* bone = skeleton->Bone(kind))
      bone->SetLocalRotation(skeleton->RestRotation(kind) * pose_.rotation[static_cast<size_t>(b)]);
  }
  if (Transform* hips = skeleton->Bone(HumanBone::Hips))
    hips->SetLocalPosition(skeleton->RestPosition(HumanBone::Hips) + pose_.hipsOffset);
}

bool Animator::FireOne(const AnimationClip::Event& e, unsigned generation) {
  Owner().SendMessage(e.name);
  // The handler may have played another state or switched this animator off; either makes the
  // caller stop sending the old clip's events.
  return generation_ == generation && IsActive();
}

bool Animator::FireEvents(const AnimationClip& clip, float from, float advance, bool includeFrom,
                          unsigned generation) {
  const auto& events = clip.Events();
  const float length = clip.Length();
  auto after = [&](float t, float start) { return includeFrom ? t >= start : t > start; };
  if (!clip.Loops()) {
    const float to = std::min(from + advance, length);
    for (const auto& e : events) {
      // An event placed past the end counts as at the end. On later steps from is at or past
      // length, nothing lies after it and the finished clip stays silent.
      const float t = std::min(e.time, length);
      if (after(t, from) && t <= to && !FireOne(e, generation)) return false;
    }
    return true;
  }
  if (advance >= length) {
    // A whole loop or more in one step: every event once, in the order the loop passes them.
    for (const auto& e : events)
      if (after(e.time, from) && !FireOne(e, generation)) return false;
    for (const auto& e : events)
      if (!after(e.time, from) && !FireOne(e, generation)) return false;
    return true;
  }
  const float to = from + advance;
  for (const auto& e : events)
    if (after(e.time, from) && e.time <= std::min(to, length) && !FireOne(e, generation)) return false;
  // With length 1, from 0.9 and advance 0.3, the loop above sends events in (0.9, 1.0] and this
  // one those up to 0.2. Here advance is below length, so wrapped is less than from and no event
  // is sent twice.
  if (to >= length) {
    const float wrapped = to - length;
    for (const auto& e : events)
      if (e.time <= wrapped && !FireOne(e, generation)) return false;
  }
  return true;
}

void Animator::Step(float deltaTime) {
  if (current_ < 0) {
    const int d = IndexOf(defaultState_);
    if (d < 0) return;
    Enter(d, 0.0f);
  }
  const unsigned generation = generation_;
  // Held by copy: an event handler may replace the state and with it the clip.
  const std::shared_ptr<const AnimationClip> clip = states_[static_cast<size_t>(current_)].clip;
  const float length = clip->Length();
  const float rate = std::max(states_[static_cast<size_t>(current_)].speed, 0.0f) * speed_;
  const float advance = std::isfinite(deltaTime) && deltaTime > 0.0f ? deltaTime * rate : 0.0f;

  const float from = time_;
  const bool includeFrom = freshStart_;
  if (advance > 0.0f) {
    freshStart_ = false;
    if (clip->Loops()) {
      float to = from + advance;
      if (to >= length) {
        // Going from 0.9 by 1.3 in a 1 s clip makes to 2.2: two loops are added and 0.2 is left.
        // The last check catches a remainder that rounding pushed out of range.
        const float wraps = std::floor(to / length);
        loopCount_ += static_cast<int>(wraps);
        to -= wraps * length;
        if (!(to >= 0.0f && to < length)) to = 0.0f;
      }
      time_ = to;
    } else {
      time_ = from + advance;
    }
    if (fadeDuration_ > 0.0f) {
      fadeElapsed_ += advance;
      // Ending the fade before ApplyPose means this step already shows the new state unblended.
      if (fadeElapsed_ >= fadeDuration_) fadeDuration_ = 0.0f;
    }
  }
  ApplyPose();
  // A step without time leaves freshStart_ as it was, so an event at the start time waits for the
  // first step that moves.
  if (advance <= 0.0f) return;
  if (!FireEvents(*clip, from, advance, includeFrom, generation)) return;

  // Looked up only now because a handler may have added states and moved the vector's storage.
  const State& state = states_[static_cast<size_t>(current_)];
  // Holds only on the step that reaches the end, so the return fade is asked for once; includeFrom
  // covers a state entered at or past its end.
  if (!clip->Loops() && time_ >= length && (from < length || includeFrom) && !state.returnTo.empty()) {
    const std::string target = state.returnTo;
    CrossFade(target, state.returnFade);
  }
}

void Animator::OnEnable() {
  AnimationSystem::Add(*this);
  // On the first enable nothing has played and Step starts the default state; later enables
  // restart it through Play, which also ends a fade left running.
  if (IndexOf(defaultState_) >= 0 && current_ >= 0) Play(defaultState_);
}

void Animator::OnDisable() { AnimationSystem::Remove(*this); }

}  // namespace fl
