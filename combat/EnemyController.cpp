/*
 * Runs an enemy's life on an object that is used again for later lives. ActivateEnemy sets stats
 * and place and picks a body; the bone list, the label and the ragdoll binding then follow from
 * that body. While this is the manager's current enemy, OnUpdate counts down to a punch, but the
 * punch only starts an animation: damage is dealt when Hit is called. TakeHit lowers health and
 * leads to Kill, which brings in the next enemy after a short delay and hides this one later
 * still.
 */
#include "combat/EnemyController.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "combat/CameraShake.h"
#include "combat/EnemyManager.h"
#include "combat/HitFlash.h"
#include "combat/PlayerController.h"
#include "combat/PoseTrace.h"
#include "framework/SA.h"
#include "platform/anim/Animator.h"
#include "platform/anim/HumanBone.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/anim/Skeleton.h"
#include "platform/content/Random.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Shape.h"
#include "platform/ui/Text.h"
#include "progression/GlobalSettings.h"
#include "progression/UIManager.h"
#include "world/EventSounds.h"
#include "world/ParticleManager.h"
#include "world/SoundManager.h"

using StandardAssets::SA;

namespace {

// A content error that would repeat on every life is reported once per run.
void LogOnce(bool& logged, const std::string& message) {
  // The caller owns the flag, so each kind of error has its own single report.
  if (logged) return;
  logged = true;
  fl::Log::Error(message);
}

void PlayPunchOrKickSound(bool kick) {
  // Range leaves out its upper bound, so kicks draw sound 6 or 7 and punches 0 to 5.
  const int sound = kick ? fl::Random::Range(6, 8) : fl::Random::Range(0, 6);
  SoundManager::PlaySound(static_cast<SoundManager::SoundType>(sound), 1.0f, 1.0f, 0.0f);
}

void ShakeCamera(bool fromPlayer) {
  if (CameraShake::scr) CameraShake::scr->StartShake(fromPlayer);
}

void MediumHaptic() {
  if (GlobalSettings::scr) GlobalSettings::scr->PlayHaptic();
}

}  // namespace

// --- a new life ---

void EnemyController::ActivateEnemy(float hp, float str, float attackDelay, int newIndex,
                                    const glm::dvec3& pos, fl::Quat rot) {
  isDead = false;
  isActive = true;
  // newIndex counts from 1 and myIndex from 0: the tenth enemy gets myIndex 9 and is a boss, as is
  // each tenth one after it.
  myIndex = newIndex - 1;
  punchTime = 0.75f * punchDelay;
  isLastEnemy = newIndex % 10 == 0;
  // The boss factor scales the attack delay as well as health and power.
  const float m = isLastEnemy ? kBossFactor : 1.0f;
  punchDelay = m * attackDelay;
  health = maxHealth = m * hp;
  power = m * str;
  // A switch-off still pending from the previous life would hide this one.
  CancelInvoke("Disable");
  SetTransform(pos, rot);
  // The order matters: ActivateMesh chooses the animator, FindBones lists the bones below it, and
  // ChangeRefBones later binds the ragdoll to that list.
  ActivateMesh();
  FindBones();
  PlaceLabel();
  Invoke("ChangeRefBones", 0.75f, [this] { ChangeRefBones(); });
}

void EnemyController::SetStats(float hp, float str, float attackDelay) {
  // Keeps the boss state set by ActivateEnemy and refills health to the new maximum. It does not
  // revive a dead enemy, since isDead is left alone.
  const float m = isLastEnemy ? kBossFactor : 1.0f;
  punchDelay = m * attackDelay;
  health = maxHealth = m * hp;
  power = m * str;
}

void EnemyController::SetTransform(const glm::dvec3& pos, fl::Quat rot) {
  // A rotation of almost nothing counts as none given, and the enemy is turned to 180 degrees
  // instead. w is the cosine of half the angle, so this catches turns below about 0.16 degrees.
  if (rot.w > 0.999999f) rot = fl::QuatFromEuler(0.0f, 180.0f, 0.0f);
  GetTransform().SetPrecisePositionAndRotation(pos, rot);
  if (indexText) {
    // Summed in 64 bits and then clamped, so large totals cannot overflow an int. With totals of
    // 40 and 10, the enemy at index 0 shows rank 50 and the one at index 9 shows 41.
    std::int64_t rank = 0;
    if (GlobalSettings::scr)
      rank = std::int64_t{GlobalSettings::scr->GetMaxEnemyNumber()} +
             GlobalSettings::scr->GetPreviousMaxEnemyNumber() - myIndex;
    rank = std::clamp<std::int64_t>(rank, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    indexText->SetString(UIManager::AddOrdinal(static_cast<int>(rank)));
  }
  // Disable switches the enemy's object off and Kill the ragdoll's, so a new life has to switch
  // both on again.
  if (fl::Transform* parent = GetTransform().Parent()) parent->Owner().SetActive(true);
  Owner().SetActive(true);
  if (ragdollRig) ragdollRig->Owner().SetActive(true);
}

void EnemyController::ActivateMesh() {
  // The last life may have left another body or weapon showing, so all are hidden before one is
  // picked. A null entry is a body that has not been made yet.
  for (fl::SceneObject* body : normalMeshes)
    if (body) body->SetActive(false);
  for (const BossMeshes& boss : bossMeshes) {
    if (boss.bossMesh) boss.bossMesh->SetActive(false);
    for (fl::SceneObject* weapon : boss.weapons)
      if (weapon) weapon->SetActive(false);
  }
  // Cleared first so that an early return below leaves no animator from the last life. FindBones
  // then ends with an empty list and ChangeAnimation starts nothing.
  animator = nullptr;
  // An enemy template without a body of the kind asked for falls back to the other kind.
  static bool loggedNoBoss = false, loggedNoNormal = false, loggedNoBody = false;
  // A copy, because the fallback changes only the body: a boss in an ordinary body keeps its boss
  // stats.
  bool boss = isLastEnemy;
  if (boss && bossMeshes.empty()) {
    LogOnce(loggedNoBoss, "EnemyController: enemy \"" + Owner().Name() +
                              "\" has no boss body; a boss uses an ordinary body");
    boss = false;
  }
  if (!boss && normalMeshes.empty()) {
    if (bossMeshes.empty()) {
      LogOnce(loggedNoBody, "EnemyController: enemy \"" + Owner().Name() + "\" has no body");
      return;
    }
    LogOnce(loggedNoNormal,
            "EnemyController: enemy \"" + Owner().Name() + "\" has no ordinary body; it uses a boss body");
    boss = true;
  }
  fl::SceneObject* body = nullptr;
  if (boss) {
    const int k = fl::Random::Range(0, static_cast<int>(bossMeshes.size()));
    const auto index = static_cast<std::size_t>(k);
    // Bodies are made on first use. makeBody has to store its result in this slot, which is read
    // back on the next line and found filled in later lives.
    if (!bossMeshes[index].bossMesh && makeBody) makeBody(*this, true, index);
    body = bossMeshes[index].bossMesh;
    if (body) body->SetActive(true);
    // Comes after makeBody, as it reads the weapon list of the same slot.
    ActivateWeapon(k);
  } else {
    const int k = fl::Random::Range(0, static_cast<int>(normalMeshes.size()));
    const auto index = static_cast<std::size_t>(k);
    if (!normalMeshes[index] && makeBody) makeBody(*this, false, index);
    body = normalMeshes[index];
    if (body) body->SetActive(true);
  }
  if (body) animator = body->GetComponentInChildren<fl::Animator>(true);
}

void EnemyController::ActivateWeapon(int meshIndex) {
  // ActivateMesh has hidden all weapons by now, so at most one shows. A boss with an empty list
  // fights without one.
  if (meshIndex < 0 || meshIndex >= static_cast<int>(bossMeshes.size())) return;
  const auto& weapons = bossMeshes[static_cast<std::size_t>(meshIndex)].weapons;
  if (weapons.empty()) return;
  const int w = fl::Random::Range(0, static_cast<int>(weapons.size()));
  if (fl::SceneObject* weapon = weapons[static_cast<std::size_t>(w)]) weapon->SetActive(true);
}

void EnemyController::FindBones() {
  bones.clear();
  fl::SceneObject* root = animator ? &animator->Owner() : nullptr;
  if (!root) return;
  // Slot 0 is the animated root and slot i + 1 is human bone i. A missing bone keeps its place as
  // null, so the slots do not shift.
  bones.push_back(root);
  const fl::Skeleton* skeleton = root->GetComponent<fl::Skeleton>();
  for (int i = 0; i < fl::kHumanBoneCount; ++i) {
    fl::Transform* bone = skeleton ? skeleton->Bone(fl::HumanBoneAt(i)) : nullptr;
    bones.push_back(bone ? &bone->Owner() : nullptr);
  }
}

std::optional<float> EnemyController::HeadTop() const {
  const fl::SceneObject* body = CurrentBody();
  const fl::Skeleton* skeleton = body ? body->GetComponent<fl::Skeleton>() : nullptr;
  const fl::Transform* head = skeleton ? skeleton->Bone(fl::HumanBone::Head) : nullptr;
  // No body, skeleton or head bone means no measured height, and PlaceLabel falls back to the
  // height it was built with.
  if (!head) return std::nullopt;
  const fl::Transform& root = GetTransform();
  // Height and vertical scale of a transform in the enemy's space with every bone unrotated:
  // the pose of the moment (a fall, a strike) would move the label with it.
  struct Rest {
    float y = 0.0f;
    float scale = 1.0f;
  };
  const auto rest = [&root](const fl::Transform& t) {
    std::vector<const fl::Transform*> chain;
    // Collected from the part upwards, leaving out the enemy's own root, then walked in reverse
    // because each parent's scale applies to the offsets below it.
    for (const fl::Transform* n = &t; n && n != &root; n = n->Parent()) chain.push_back(n);
    Rest r;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      // Example: a bone at y 1 with scale 2 and a child at y 0.25 with scale 1 give 1 + 2 * 0.25 =
      // 1.5, scale 2. A shape 0.3 high there has its top at 1.5 + 0.5 * 2 * 0.3 = 1.8.
      r.y += r.scale * (*it)->LocalPosition().y;
      r.scale *= (*it)->LocalScale().y;
    }
    return r;
  };
  std::optional<float> top;
  // Everything attached under the head counts, so a tall part there raises the label.
  for (const fl::Shape* shape : head->Owner().GetComponentsInChildren<fl::Shape>(true)) {
    const Rest r = rest(shape->GetTransform());
    const float partTop = r.y + 0.5f * r.scale * shape->size.y;
    if (!top || partTop > *top) top = partTop;
  }
  return top;
}

void EnemyController::PlaceLabel() {
  if (!canvas) return;
  fl::Transform& label = canvas->GetTransform();
  fl::Vec3 position = label.LocalPosition();
  // Saved once, before the label is first moved. Otherwise a body without a head would inherit the
  // height of the body before it.
  if (!builtLabelHeight) builtLabelHeight = position.y;
  const std::optional<float> top = HeadTop();
  position.y = top ? *top + kLabelClearance : *builtLabelHeight;
  label.SetLocalPosition(position);
}

void EnemyController::ChangeRefBones() {
  ragdollRig = Owner().GetComponentInChildren<fl::RagdollCharacter>(true);
  // The list is empty when the chosen body has no animator; the ragdoll then keeps its old
  // targets.
  if (!ragdollRig || bones.empty() || !bones.front()) return;
  // Muscles and bones are paired by object name, starting at 1 to leave out the root. A muscle
  // without a match keeps the target it had.
  for (fl::RagdollCharacter::Muscle& muscle : ragdollRig->Muscles())
    for (std::size_t i = 1; i < bones.size(); ++i)
      if (bones[i] && bones[i]->Name() == muscle.name) muscle.target = &bones[i]->GetTransform();
  ragdollRig->SetTargetRoot(&bones.front()->GetTransform());
  ragdollRig->Owner().SetActive(true);
  // Comes last, once the targets and the root are those of the new body and the object is active.
  ragdollRig->Reinitialize();
}

// --- attacking ---

void EnemyController::OnUpdate() {
  // Done before the checks below, so the label keeps facing the camera outside play and after
  // death as well.
  if (canvas)
    if (const fl::Camera* cam = fl::Camera::Main())
      canvas->GetTransform().LookAtPrecise(cam->GetTransform().PrecisePosition());
  if (!SA::IsGame() || isDead || !isActive) return;
  const PlayerController* player = PlayerController::scr;
  // Returning here also stops the punch timer, so no delay runs off while the player is moving or
  // another enemy is the current one.
  if (!player || player->IsDead() || player->IsMoving()) return;
  if (!EnemyManager::scr || EnemyManager::scr->CurrentEnemy() != this) return;
  CheckInput();
  HandleInputs();
}

void EnemyController::CheckInput() {
  if (canPunch) return;
  punchTime += fl::Clock::Current().FrameTime();
  if (punchTime >= punchDelay) {
    canPunch = true;
    // Time beyond the delay is dropped, not carried over: with a delay of 1 s reached at 1.01 s,
    // the next count starts from 0.
    punchTime = 0.0f;
  }
}

void EnemyController::HandleInputs() {
  if (!canPunch) return;
  // OnUpdate calls this right after CheckInput, so a punch that becomes ready is thrown in the
  // same frame and the timer can run again.
  canPunch = false;
  Punch();
}

void EnemyController::Punch() {
  touchCount += 1;
  // Odd counts punch with the right and even ones with the left, so the hands alternate.
  ChangeAnimation(touchCount % 2 == 1 ? AnimationType::RightPunch : AnimationType::LeftPunch);
}

void EnemyController::ChangeAnimation(AnimationType type) {
  // Remembered for Hit, which comes later and picks its particles and sound by it.
  curAnimationType = type;
  std::string state(AnimationTypeName(type));
  // Punch states carry a variant digit, 1 or 2, as in "RightPunch2"; Die is used as it stands.
  if (type == AnimationType::RightPunch || type == AnimationType::LeftPunch)
    state += std::to_string(fl::Random::Range(1, 3));
  if (animator) animator->CrossFade(state, 0.1f);
}

void EnemyController::Hit() {
  PlayerController* player = PlayerController::scr;
  // The punch lands some time after it was started, and either side may have died in between.
  if (!player || player->IsDead() || isDead) return;
  ShakeCamera(false);
  MediumHaptic();
  player->TakeHit(power);
  // A layer of its own over the strike's sound, so a hit taken does not sound like one landed.
  EventSounds::Play(EventSounds::Event::hitTaken);
  // Noted after TakeHit, so it records whether this very punch was fatal.
  PoseTrace::Note("punch", "player", player->IsDead());
  const fl::Transform& t = GetTransform();
  const fl::Vec3 f = t.Forward(), u = t.Up(), r = t.Right();
  // Places are taken in double, so that far out the reel, the flash and the effects still meet
  // the punch.
  const glm::dvec3 at = t.PrecisePosition();
  // 0.75 ahead of the enemy and 1.4 up. The reel, the flash and the right punch's particles share
  // this point.
  const glm::dvec3 punchAt = at + glm::dvec3(0.75f * f + 1.4f * u);
  // Presentation only: the fighter's body reels from the punch.
  if (player->ragdoll) player->ragdoll->Strike(punchAt, PlayerController::kStrikeImpulse * f);
  if (HitFlash* flash = player->Owner().GetComponent<HitFlash>())
    if (const fl::Skeleton* skeleton = player->Owner().GetComponent<fl::Skeleton>()) {
      std::vector<fl::SceneObject*> bones{&player->Owner()};
      // Missing bones are left out here, unlike in FindBones, so positions in this list do not
      // tell which bone is which.
      for (int b = 0; b < fl::kHumanBoneCount; ++b)
        if (fl::Transform* bone = skeleton->Bone(fl::HumanBoneAt(b))) bones.push_back(&bone->Owner());
      flash->Flash(bones, punchAt);
    }
  using PT = ParticleManager::ParticleType;
  ParticleManager* particles = ParticleManager::scr;
  if (curAnimationType == AnimationType::RightPunch) {
    if (particles) particles->PlayParticle(PT::heavyE, punchAt);
    PlayPunchOrKickSound(false);
  } else if (curAnimationType == AnimationType::LeftPunch) {
    if (particles) particles->PlayParticle(PT::lightE, at + glm::dvec3(0.75f * f + 1.4f * u - 0.075f * r));
    PlayPunchOrKickSound(false);
  } else if (IsKick(curAnimationType)) {
    if (particles) particles->PlayParticle(PT::kick, at + glm::dvec3(0.75f * f + 0.3f * u + 0.2f * r));
    PlayPunchOrKickSound(true);
  }
}

// --- taking strikes and dying ---

void EnemyController::TakeHit(float damage) {
  // Keeps a strike that lands during the fall from shaking the camera or lowering health again.
  if (isDead) return;
  MediumHaptic();
  ShakeCamera(true);
  health -= damage;
  if (health <= 0.0f) Kill();
}

void EnemyController::Kill() {
  if (isDead) return;
  // Set before anything else, so a second call returns above and the reward is paid once.
  isDead = true;
  isActive = false;
  // The reward is worked out now, before CallNextEnemy lets the manager move on.
  if (UIManager::scr && EnemyManager::scr)
    UIManager::scr->DropMoney(EnemyManager::scr->CalculateRewardMoney());
  ChangeAnimation(AnimationType::Die);
  if (indexText) indexText->SetString("");
  if (ragdollRig) ragdollRig->Owner().SetActive(false);
  Invoke("CallNextEnemy", 0.25f, [this] { CallNextEnemy(); });
}

void EnemyController::CallNextEnemy() {
  if (UIManager::scr && UIManager::scr->enemyBar) UIManager::scr->enemyBar->SetActive(false);
  // Has to run before HandleEnemy: the health regained is read from the curve at the manager's
  // current index, which should still be that of the beaten enemy.
  if (PlayerController::scr && GlobalSettings::scr && EnemyManager::scr)
    PlayerController::scr->UpdateHealth(GlobalSettings::scr->playerReGainHealthCurve.Evaluate(
        static_cast<float>(EnemyManager::scr->CurrentEnemyIndex())));
  if (EnemyManager::scr) EnemyManager::scr->HandleEnemy();
  // The fallen body stays in view until 1.75 s after death, counting the 0.25 s before this call.
  // A new life on the same object cancels the pending call by this name.
  Invoke("Disable", 1.5f, [this] { Disable(); });
}

void EnemyController::Disable() {
  // If the player has died or play has stopped by now, the body stays visible, and this call is
  // not repeated.
  if (PlayerController::scr && !PlayerController::scr->IsDead() && SA::IsGame()) Owner().SetActive(false);
}
