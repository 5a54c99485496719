#pragma once
// The player's fighter: turns taps into a five-strike combo, lands strikes on the current
// enemy, keeps health and power, dies, and runs from one enemy to the next.
#include "combat/AnimationType.h"
#include "platform/content/Curve.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Animator;
class RagdollCharacter;
}  // namespace fl

class PlayerController : public fl::Component {
 public:
  // How hard a landed strike pushes the struck body, along the striker's forward (kg m/s).
  static constexpr float kStrikeImpulse = 220.0f;
  // A kick lands low, far from the head and chest, so it pushes harder.
  static constexpr float kKickImpulse = 1.6f * kStrikeImpulse;
  // The ragdoll following the fighter's skeleton; found on creation, may be absent.
  fl::RagdollCharacter* ragdoll = nullptr;
  // The single instance of the game scene; cleared when it goes.
  static PlayerController* scr;
  // Seconds since a run began to run progress (1 = arrived).
  fl::Curve moveCurve;
  float maxHealth = 10.0f;
  float health = 10.0f;
  float power = 10.0f;
  // Cool-down between two strikes, in seconds.
  float hitDelay = 0.0f;
  // A new strike may begin.
  bool canPunch = false;

  // The strike animation's moment of impact.
  void Hit();
  // Where the effect of a landed strike of `type` plays, for a fighter placed as `fighter`
  // (a strike's fist or foot meets the struck body there); other types: the punches' place.
  static fl::Vec3 StrikeEffectPosition(AnimationType type, const fl::Transform& fighter);
  // The same place as an offset from the fighter's own, to add to its precise position.
  static fl::Vec3 StrikeEffectOffset(AnimationType type, const fl::Transform& fighter);
  // An enemy's strike lands.
  void TakeHit(float damage);
  // Adds `newHp` to health, capped at the maximum; dies at or below 0.
  void UpdateHealth(float newHp);
  // Sets health, capped at the maximum; does not check for death.
  void SetHealth(float newHp);
  void SetMaxHealth(float newMax);
  void SetPower(float value);
  float GetCurrentHealth() const { return health; }
  float GetMaxHealth() const { return maxHealth; }
  float GetPower() const { return power; }
  bool IsDead() const { return isDead; }
  bool IsMoving() const { return isMoving; }
  // Puts the fighter at a world position (rotation unchanged), given in double so that it is
  // exact far from the world's zero.
  void PlacePlayer(const glm::dvec3& pos);
  // Starts the run to the current enemy, stopping `dist` in front of it.
  void StartMove(float dist);
  // Re-reads maximum health and power from the upgrades.
  void RefreshStats();
  // Developer switches.
  void SetImmortal();
  void SetAutoHit();

  // Reads for the HUD and checks: the animation asked for last and the combo step.
  AnimationType CurrentAnimationType() const { return curAnimationType; }
  int ComboStep() const { return touchCount; }
  bool IsImmortal() const { return immortal; }
  bool IsAutoHit() const { return autoHit; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
  bool OnMessage(std::string_view operation) override;

 private:
  void LeftPunch();
  void RightPunch();
  void LeftKick();
  void RightKick();
  void Idle();
  void Run();
  void ChangeAnimation(AnimationType type);
  void Kill();
  void ReduceEnemyIndex();
  void Move();
  void HandleInputs();
  void CheckInput();
  void CheckCombo();
  void InputDown();
  void InputUp();
  void SetRagdollActive(bool active);

  AnimationType curAnimationType = AnimationType::Idle;
  fl::Animator* animator = nullptr;
  int touchCount = 0;
  bool isMoving = false;
  float moveTime = 0.0f;
  bool isDead = false;
  bool immortal = false;
  bool autoHit = false;
  // The run's ends, in double: a float far out holds no finer place than half a unit or more.
  glm::dvec3 moveStartP{0.0};
  glm::dvec3 moveEndP{0.0};
  fl::Quat moveStartR{1.0f, 0.0f, 0.0f, 0.0f};
  fl::Quat moveEndR{1.0f, 0.0f, 0.0f, 0.0f};
  float comboTimer = 0.0f;
  float inputTime = 0.0f;
};
