/*
 * Runs two independent countdowns on frame time, one for stepping through the animator's states
 * and one for fist sparks. Strike sounds are not timed here: they answer the "Hit" message, and
 * the animator's current state decides between punch and kick.
 */
#include "scenes/DemoFighterCycle.h"

#include <array>

#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/render/ParticleEffect.h"

namespace fl {

namespace {

constexpr std::array<const char*, 5> kPunchClips = {"punch1", "punch2", "punch3", "punch4", "punch5"};
constexpr std::array<const char*, 2> kKickClips = {"kick1", "kick2"};

}  // namespace

void DemoFighterCycle::OnStart() {
  index_ = 0;
  untilSwitch_ = firstSwitch;
  untilBurst_ = firstBurst;
  if (animator && !states.empty()) animator->Play(states[0]);
}

void DemoFighterCycle::OnUpdate() {
  const float dt = Clock::Current().FrameTime();
  untilSwitch_ -= dt;
  // A long frame may cover several switches; each one still shows.
  while (untilSwitch_ <= 0.0f && stateSeconds > 0.0f) {
    // Adding the period keeps the overshoot, so the rhythm does not drift. With 0.7 s left, a 3 s
    // frame gives -2.3, then -1.1, then 0.1: two switches. A period of zero would never end the
    // loop, hence the test above.
    untilSwitch_ += stateSeconds;
    NextState();
  }
  untilBurst_ -= dt;
  while (untilBurst_ <= 0.0f && burstSeconds > 0.0f) {
    untilBurst_ += burstSeconds;
    Burst();
  }
}

void DemoFighterCycle::NextState() {
  if (!animator || states.empty()) return;
  index_ = (index_ + 1) % states.size();
  animator->CrossFade(states[index_], crossFade);
  ++switches_;
}

void DemoFighterCycle::Burst() {
  ParticleEffect* effect = bursts_ % 2 == 0 ? rightFistBurst : leftFistBurst;
  // With only one fist set, that one takes every turn.
  if (!effect) effect = rightFistBurst ? rightFistBurst : leftFistBurst;
  if (!effect) return;
  // The sparks fly out the way the fighter faces, whatever the hand's own turn.
  effect->GetTransform().SetRotation(GetTransform().Rotation());
  effect->Play();
  ++bursts_;
}

bool DemoFighterCycle::OnMessage(std::string_view operation) {
  if (operation != "Hit") return false;
  const bool kick = animator && animator->CurrentStateName().find("Kick") != std::string::npos;
  // Each kind has its own counter, so kicks do not disturb the order of the punches. It advances
  // even when the clip is missing.
  const char* name = kick ? kKickClips[static_cast<size_t>(kickVariant_++) % kKickClips.size()]
                          : kPunchClips[static_cast<size_t>(punchVariant_++) % kPunchClips.size()];
  ++strikes_;
  const AudioClip* clip = Audio::FindClip(name);
  if (!clip) {
    // The clips are synthesised at start-up; without them the demo runs silent.
    if (!warnedSilent_) Log::Warning(std::string("Demo: no sound clip '") + name + "'; strikes are silent");
    warnedSilent_ = true;
    return true;
  }
  if (voice) voice->PlayOneShot(*clip);
  return true;
}

}  // namespace fl
