#pragma once
// One enemy fighter of the pooled queue: takes stats and a queue place on each life, puts on
// a body, punches the standing fighter on a timer, takes strikes, pays and hands over.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "combat/AnimationType.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Animator;
class RagdollCharacter;
class SceneObject;
class Text;
}  // namespace fl

class EnemyController : public fl::Component {
 public:
  // A boss body and the weapons that belong to it (at most one is shown).
  struct BossMeshes {
    fl::SceneObject* bossMesh = nullptr;
    std::vector<fl::SceneObject*> weapons;
  };

  // Health, power and attack interval of a boss are this many times the given values.
  static constexpr float kBossFactor = 1.15f;

  fl::RagdollCharacter* ragdollRig = nullptr;
  // The bodies an enemy may show; an entry without a body is made by `makeBody` the first
  // time it is picked.
  std::vector<fl::SceneObject*> normalMeshes;
  std::vector<BossMeshes> bossMeshes;
  // Makes entry `index` of the boss bodies (true) or the ordinary ones (false), switched off.
  std::function<void(EnemyController& enemy, bool boss, std::size_t index)> makeBody;
  // The skeleton of the body in use: its root, then the sixteen humanoid bones.
  std::vector<fl::SceneObject*> bones;
  // The ranking label above the enemy and the world-space canvas that carries it.
  fl::Text* indexText = nullptr;
  fl::SceneObject* canvas = nullptr;
  // Height of the label's centre above the top of the body's head (its hat, crown or helmet
  // included), so it clears every body, the bigger bosses too; small, as the fight's camera
  // leaves little room between the heads and the health bars.
  static constexpr float kLabelClearance = 0.15f;
  // True between the attack timer running out and the punch.
  bool canPunch = false;

  // Starts a new life: stats, 1-based queue index, world position and rotation.
  void ActivateEnemy(float hp, float str, float attackDelay, int newIndex, const glm::dvec3& pos,
                     fl::Quat rot);
  // Replaces health, maximum health, power and attack interval (boss factor applied).
  void SetStats(float hp, float str, float attackDelay);
  // A punch lands on the player's fighter.
  void Hit();
  // The player's strike lands on this enemy.
  void TakeHit(float damage);
  float GetCurrentHealth() const { return health; }
  float GetMaxHealth() const { return maxHealth; }
  bool IsDead() const { return isDead; }

  // Reads for the HUD and checks.
  float GetPower() const { return power; }
  float GetPunchDelay() const { return punchDelay; }
  float GetPunchTime() const { return punchTime; }
  int GetQueueIndex() const { return myIndex + 1; }
  bool IsBoss() const { return isLastEnemy; }
  bool IsActiveLife() const { return isActive; }
  AnimationType CurrentAnimationType() const { return curAnimationType; }
  // The body in use (its animated object), or nullptr before the first activation.
  fl::SceneObject* CurrentBody() const { return bones.empty() ? nullptr : bones.front(); }
  fl::Animator* CurrentAnimator() const { return animator; }
  // Top of the body in use's head above the enemy's origin, at rest (bones unrotated), in
  // the enemy's own units; nothing when the body has no head bone or no part on it.
  std::optional<float> HeadTop() const;

  void OnUpdate() override;

 private:
  void SetTransform(const glm::dvec3& pos, fl::Quat rot);
  void ActivateMesh();
  void ActivateWeapon(int meshIndex);
  void FindBones();
  void PlaceLabel();
  void ChangeRefBones();
  void CheckInput();
  void HandleInputs();
  void Punch();
  void ChangeAnimation(AnimationType type);
  void Kill();
  void CallNextEnemy();
  void Disable();

  float health = 0.0f;
  float maxHealth = 0.0f;
  float power = 0.0f;
  int myIndex = 0;
  fl::Animator* animator = nullptr;
  int touchCount = 0;
  bool isActive = false;
  bool isLastEnemy = false;
  float punchTime = 0.0f;
  float punchDelay = 1.0f;
  AnimationType curAnimationType = AnimationType::Idle;
  bool isDead = false;
  // The label height the enemy was built with, used for a body without a head.
  std::optional<float> builtLabelHeight;
};
