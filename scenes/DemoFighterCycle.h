#pragma once
// Drives the demo fighter: its animator's states in turn, a spark burst at a fist every
// second, and a punch or kick sound on every strike.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

namespace fl {

class Animator;
class AudioSource;
class ParticleEffect;

// Sits on the fighter's root object, next to its Animator, so that the strike clips' "Hit"
// events reach it. Works on game time; anything left unset is skipped.
class DemoFighterCycle : public Component {
 public:
  Animator* animator = nullptr;
  AudioSource* voice = nullptr;
  // The bursts alternate between these two, starting with the right.
  ParticleEffect* rightFistBurst = nullptr;
  ParticleEffect* leftFistBurst = nullptr;

  // The states shown in turn, looping back to the first after the last.
  std::vector<std::string> states = {"Idle",      "RightPunch1", "LeftPunch1", "RightKick1",
                                     "LeftKick1", "Run",         "Die"};
  float firstSwitch = 0.7f;   // seconds before the second state starts
  float stateSeconds = 1.2f;  // seconds each state is shown after that
  float crossFade = 0.15f;    // normalised cross-fade into each state
  float firstBurst = 0.9f;    // seconds before the first burst
  float burstSeconds = 1.0f;  // seconds between bursts

  // How many state switches, bursts and strike sounds there have been.
  int Switches() const { return switches_; }
  int Bursts() const { return bursts_; }
  int Strikes() const { return strikes_; }

  void OnStart() override;
  void OnUpdate() override;
  // "Hit" plays the next punch (or, in a kick state, kick) sound.
  bool OnMessage(std::string_view operation) override;

 private:
  void NextState();
  void Burst();

  std::size_t index_ = 0;
  float untilSwitch_ = 0.0f;
  float untilBurst_ = 0.0f;
  int switches_ = 0;
  int bursts_ = 0;
  int strikes_ = 0;
  int punchVariant_ = 0;
  int kickVariant_ = 0;
  bool warnedSilent_ = false;
};

}  // namespace fl
