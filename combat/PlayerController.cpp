/*
 * Runs the player's fighter: presses become strikes, strikes become damage, and a beaten enemy is
 * followed by a run to the next. A press only chooses an animation; the blow lands later, when the
 * "Hit" message reaches OnMessage. CheckInput, CheckCombo and InputDown share canPunch and
 * touchCount, which hold the cool-down and the place in the combo. From StartMove until Move
 * arrives, isMoving blocks new strikes. Once Kill sets isDead, updates, health changes and runs
 * all stop.
 */
#include "combat/PlayerController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <limits>
#include <string>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/HitFlash.h"
#include "combat/PoseTrace.h"
#include "framework/GamePause.h"
#include "framework/PlayerSettings.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/TapInput.h"
#include "platform/anim/Animator.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/content/Random.h"
#include "platform/core/Clock.h"
#include "platform/core/Input.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"
#include "progression/GlobalSettings.h"
#include "progression/MultiplierButton.h"
#include "progression/UIManager.h"
#include "progression/UpgradeButton.h"
#include "world/ParticleManager.h"
#include "world/SoundManager.h"

using StandardAssets::GamePause;
using StandardAssets::PlayerSettings;
using StandardAssets::SA;
using StandardAssets::TapInput;

PlayerController* PlayerController::scr = nullptr;

namespace {

EnemyController* CurrentEnemyOrNull() {
  return EnemyManager::scr ? EnemyManager::scr->CurrentEnemy() : nullptr;
}

float FrameTime() { return fl::Clock::Current().FrameTime(); }

}  // namespace

void PlayerController::OnCreate() {
  scr = this;
  animator = Owner().GetComponent<fl::Animator>();
  ragdoll = nullptr;
  // Looks through the parent's children, so the ragdoll may sit beside the fighter instead of
  // below it; the first one found wins.
  if (const fl::Transform* parent = GetTransform().Parent())
    for (fl::Transform* child : parent->Children())
      if (auto* r = child->Owner().GetComponentInChildren<fl::RagdollCharacter>(true)) {
        ragdoll = r;
        break;
      }
}

void PlayerController::OnDestroy() {
  if (scr == this) scr = nullptr;
}

void PlayerController::OnStart() {
  maxHealth = UpgradeButton::GetUpgradeValue(UpgradeButton::UpgradeType::Health, -1);
  // Health is filled only for a living fighter, so a death before the start is not undone.
  if (!isDead) health = maxHealth;
  power = UpgradeButton::GetUpgradeValue(UpgradeButton::UpgradeType::Power, -1);
}

void PlayerController::OnUpdate() {
  if (isDead) return;
  // Stands outside the check below, so a run in progress does not depend on the game state or the
  // pause flag.
  Move();
  // A paused level takes no strikes: the presses belong to the pause panel.
  if (SA::IsGame() && !isDead && !GamePause::IsPaused()) HandleInputs();
}

// Names must match exactly; an unknown one returns false and changes nothing.
bool PlayerController::OnMessage(std::string_view operation) {
  if (operation == "Hit")
    Hit();
  else if (operation == "LeftPunch")
    LeftPunch();
  else if (operation == "RightPunch")
    RightPunch();
  else if (operation == "LeftKick")
    LeftKick();
  else if (operation == "RightKick")
    RightKick();
  else if (operation == "Idle")
    Idle();
  else if (operation == "Run")
    Run();
  else
    return false;
  return true;
}

// --- input ---

void PlayerController::HandleInputs() {
  // Runs before the presses are read, so a cool-down that ends in this frame accepts a strike in
  // the same frame. CheckCombo then sees the updated canPunch.
  CheckInput();
  CheckCombo();
  // Placed after the two timers, so the cool-down and the combo time keep counting during a run.
  if (isMoving) return;
  // Several requests in one frame do no harm: the first one accepted clears canPunch and the
  // others are dropped.
  if (autoHit) InputDown();
  if (TapInput::WentDown()) InputDown();
  // Hold-to-strike: a held pointer asks for the next strike on every frame; the cool-down
  // drops the requests that come too early.
  if (PlayerSettings::Current().holdToStrike && fl::Input::PointerHeld()) InputDown();
  if (fl::Input::PointerWentUp()) InputUp();
}

// Time counts only while a strike is barred. Any excess over hitDelay is discarded, so the real
// gap is rounded up to whole frames.
void PlayerController::CheckInput() {
  if (canPunch) return;
  inputTime += FrameTime();
  if (inputTime >= hitDelay) {
    canPunch = true;
    inputTime = 0.0f;
  }
}

void PlayerController::CheckCombo() {
  // Only time in which a strike could be thrown counts towards the three seconds; the cool-down
  // does not. After the reset the next strike opens the combo again.
  if (touchCount < 1 || !canPunch) return;
  comboTimer += FrameTime();
  if (comboTimer > 3.0f) {
    touchCount = 0;
    comboTimer = 0.0f;
  }
}

void PlayerController::InputDown() {
  EnemyController* enemy = CurrentEnemyOrNull();
  if (!canPunch || !enemy || enemy->IsDead() || isMoving) return;
  canPunch = false;
  touchCount += 1;
  // The count cycles through 1 to 5: right punch, left punch, right punch, left punch, right kick;
  // the sixth press becomes 1 again. A refused press never gets here, so it does not advance the
  // combo.
  if (touchCount > 5) touchCount = 1;
  if (touchCount > 4) {
    if (touchCount % 2 == 0)
      LeftKick();
    else
      RightKick();
  } else if (touchCount % 2 == 1) {
    RightPunch();
  } else {
    LeftPunch();
  }
}

void PlayerController::InputUp() {}

// --- animation ---

void PlayerController::LeftPunch() { ChangeAnimation(AnimationType::LeftPunch); }
void PlayerController::RightPunch() { ChangeAnimation(AnimationType::RightPunch); }
void PlayerController::LeftKick() { ChangeAnimation(AnimationType::LeftKick); }
void PlayerController::RightKick() { ChangeAnimation(AnimationType::RightKick); }
void PlayerController::Idle() { ChangeAnimation(AnimationType::Idle); }
void PlayerController::Run() { ChangeAnimation(AnimationType::Run); }

void PlayerController::ChangeAnimation(AnimationType type) {
  // Hit reads this later to choose the effect, the sound and the push, so it has to name the
  // strike being played.
  curAnimationType = type;
  std::string state(AnimationTypeName(type));
  // Strikes have numbered variants, so the animator needs states whose names end in the number;
  // other types use the plain name.
  if (IsStrike(type)) state += std::to_string(fl::Random::Range(1, 3));
  if (animator) animator->CrossFade(state, type == AnimationType::Idle ? 0.5f : 0.1f);
}

// --- strikes ---

void PlayerController::Hit() {
  // The target is whoever heads the line when the blow lands, not when the button was pressed.
  // With none, or a dead one, the strike has no effect.
  EnemyController* enemy = CurrentEnemyOrNull();
  if (!enemy || enemy->IsDead()) return;
  const fl::Vec3 f = GetTransform().Forward();
  // Where the strike lands, in double, so that far out the effect and the struck body's reel
  // still meet it.
  const glm::dvec3 strikeAt =
      GetTransform().PrecisePosition() + glm::dvec3(StrikeEffectOffset(curAnimationType, GetTransform()));
  // Only the effect and the sound depend on the type; the damage below is dealt whichever type is
  // current.
  if (IsStrike(curAnimationType)) {
    using PT = ParticleManager::ParticleType;
    ParticleManager* particles = ParticleManager::scr;
    const bool kick = IsKick(curAnimationType);
    if (curAnimationType == AnimationType::RightPunch) {
      if (particles) particles->PlayParticle(PT::heavyP, strikeAt);
    } else if (curAnimationType == AnimationType::LeftPunch) {
      if (particles) particles->PlayParticle(PT::lightP, strikeAt);
    } else {
      if (particles) particles->PlayParticle(PT::kick, strikeAt, fl::QuatFromEuler(0.0f, 0.0f, 60.0f));
    }
    // The number is cast straight to SoundType, so reordering that enum changes what is heard:
    // punches draw from 0 upwards, kicks from 6.
    const int sound = kick ? fl::Random::Range(6, 8) : fl::Random::Range(0, 6);
    SoundManager::PlaySound(static_cast<SoundManager::SoundType>(sound), 1.0f, 1.0f, 0.0f);
  }
  const float m = MultiplierButton::GetStatus(MultiplierButtonType::xPower)
                      ? MultiplierButton::GetMultiplyValue(MultiplierButtonType::xPower)
                      : 1.0f;
  // Damage comes before the trace note, so the note's IsDead already reflects this blow. Power 10
  // with a multiplier of 2 deals 20.
  enemy->TakeHit(power * m);
  PoseTrace::Note("hit", fmt::format("enemy:{}", enemy->GetQueueIndex()), enemy->IsDead());
  // Presentation only: the struck body reels (a killing blow has switched its ragdoll off).
  if (enemy->ragdollRig)
    enemy->ragdollRig->Strike(strikeAt, (IsKick(curAnimationType) ? kKickImpulse : kStrikeImpulse) * f);
}

fl::Vec3 PlayerController::StrikeEffectPosition(AnimationType type, const fl::Transform& fighter) {
  return fighter.Position() + StrikeEffectOffset(type, fighter);
}

// Measured along the fighter's own axes and kept apart from its position, so Hit can add it to a
// double. Punches land at height 1.4 and kicks at 0.3; types without a case of their own get the
// centred punch point.
fl::Vec3 PlayerController::StrikeEffectOffset(AnimationType type, const fl::Transform& fighter) {
  const fl::Vec3 f = fighter.Forward(), u = fighter.Up(), r = fighter.Right();
  if (type == AnimationType::LeftPunch) return 0.95f * f + 1.4f * u - 0.075f * r;
  if (IsKick(type)) return 0.85f * f + 0.3f * u + 0.4f * r;
  return 0.95f * f + 1.4f * u;
}

// --- health ---

void PlayerController::TakeHit(float damage) {
  if (!immortal) UpdateHealth(-damage);
}

// The argument is a change, not a new value: at health 30, passing -40 gives -10 and kills.
// Healing stops at maxHealth.
void PlayerController::UpdateHealth(float newHp) {
  if (isDead) return;
  health += newHp;
  if (health > maxHealth) health = maxHealth;
  if (health <= 0.0f) Kill();
}

// Sets an absolute value, capped at maxHealth. Death is checked only in UpdateHealth, so zero here
// does not call Kill.
void PlayerController::SetHealth(float newHp) {
  if (isDead) return;
  health = std::min(newHp, maxHealth);
}

void PlayerController::SetMaxHealth(float newMax) { maxHealth = newMax; }
void PlayerController::SetPower(float value) { power = value; }

void PlayerController::Kill() {
  // Set first, so that nothing called below can change health or start a second death through
  // UpdateHealth.
  isDead = true;
  ReduceEnemyIndex();
  ChangeAnimation(AnimationType::Die);
  SA::EndGame(false, 1.0f, false, true);
}

// Sends the player back ten enemies, but not past the start of the level. With a previous maximum
// of 20, index 35 becomes 25 and 28 becomes 21; an index of 10 or less becomes 1. The comparison
// is in 64 bits so that adding 10 cannot overflow.
void PlayerController::ReduceEnemyIndex() {
  if (!SA::SaveData) return;
  const int i = SA::SaveData->enemyIndex;
  const int p = GlobalSettings::scr ? GlobalSettings::scr->GetPreviousMaxEnemyNumber() : 0;
  int next;
  if (i <= 10)
    next = 1;
  else if (std::int64_t{i} > std::int64_t{p} + 10)
    next = i - 10;
  else
    next = p + 1;
  SA::SaveData->enemyIndex = next;
  SA::Save();
}

void PlayerController::RefreshStats() {
  if (isDead) return;
  const float m0 = maxHealth;
  const float m1 = UpgradeButton::GetUpgradeValue(UpgradeButton::UpgradeType::Health, -1);
  // A Health value of 0 (no Health button) would make the ratio infinite; treat it as unchanged.
  const float r = m1 != 0.0f ? m0 / m1 : 1.0f;
  // Has to be replaced before UpdateHealth, which caps health against it.
  maxHealth = m1;
  if (r == 1.0f)
    UpdateHealth(0.0f);
  else
    UpdateHealth(r * health);
  power = UpgradeButton::GetUpgradeValue(UpgradeButton::UpgradeType::Power, -1);
}

// --- running ---

void PlayerController::SetRagdollActive(bool active) {
  if (ragdoll) ragdoll->Owner().SetActive(active);
}

// Start and goal are captured once, so the run heads for where the enemy stood at this moment.
// Without a living fighter or a current enemy nothing changes.
void PlayerController::StartMove(float dist) {
  if (isDead) return;
  EnemyController* enemy = CurrentEnemyOrNull();
  if (!enemy) return;
  // Stays off for the whole run; Move switches it on again on arrival.
  SetRagdollActive(false);
  isMoving = true;
  const fl::Transform& t = GetTransform();
  moveStartP = t.PrecisePosition();
  moveStartR = t.Rotation();
  const fl::Transform& e = enemy->GetTransform();
  moveEndR = fl::LookRotation(-e.Forward(), fl::kUp);
  // The goal lies dist in front of the enemy and 0.25 to its right, which is the left of a fighter
  // facing it.
  moveEndP = e.PrecisePosition() + glm::dvec3(dist * e.Forward() + 0.25f * e.Right());
  Run();
}

void PlayerController::Move() {
  if (isDead || !isMoving) return;
  moveTime += FrameTime();
  // The curve turns elapsed time into the share of the way covered, and the clamp keeps the
  // fighter from overshooting. It has to come close to 1, or the run never ends and strikes stay
  // blocked.
  const float t = std::clamp(moveCurve.Evaluate(moveTime), 0.0f, 1.0f);
  const glm::dvec3 position = moveStartP + double{t} * (moveEndP - moveStartP);
  GetTransform().SetPrecisePositionAndRotation(position, fl::Nlerp(moveStartR, moveEndR, t));
  // On a run of length 4 this is met once t passes 0.9875. The fighter stays where it is, less
  // than 0.05 from the goal.
  if (glm::distance(position, moveEndP) < 0.05) {
    // Cleared here because StartMove does not reset it; the next run would otherwise begin partway
    // along the curve.
    moveTime = 0.0f;
    isMoving = false;
    if (UIManager::scr && UIManager::scr->enemyBar) UIManager::scr->enemyBar->SetActive(true);
    SetRagdollActive(true);
    Idle();
  }
}

void PlayerController::PlacePlayer(const glm::dvec3& pos) {
  GetTransform().SetPrecisePosition(pos);
  SetRagdollActive(true);
}

// --- switches ---

void PlayerController::SetImmortal() { immortal = !immortal; }

void PlayerController::SetAutoHit() {
  autoHit = !autoHit;
  // Automatic strikes wait 0.3 longer: a delay of 0.5 becomes 0.8 and returns to 0.5 when switched
  // off. Working by difference keeps any other change made to hitDelay in between.
  hitDelay += autoHit ? 0.3f : -0.3f;
}
