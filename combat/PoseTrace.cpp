/*
 * Formats one JSON line per post-update from what the combat singletons hold at that moment.
 * OnPostUpdate picks the player and the current enemy, settles on one physics origin, and lets
 * WriteFighter append each of them to a shared string. Strikes come in separately: Note reaches
 * the running trace through the static scr and queues them in events_, and the next line written
 * takes them out. Calling Note with no trace alive does nothing, so callers need not check.
 */
#include "combat/PoseTrace.h"

#include <fmt/format.h>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Clock.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

PoseTrace* PoseTrace::scr = nullptr;

namespace {

// The names below are matched to these bones by index, and WriteFighter loops over exactly three,
// so all three places change together.
constexpr fl::HumanBone kTraced[] = {fl::HumanBone::Head, fl::HumanBone::Chest, fl::HumanBone::Hips};
constexpr const char* kTracedNames[] = {"head", "chest", "hips"};

std::string Vec(const glm::dvec3& v) { return fmt::format("[{:.4f},{:.4f},{:.4f}]", v.x, v.y, v.z); }

}  // namespace

PoseTrace::PoseTrace(std::FILE* out) : out_(out) { scr = this; }

// Unregisters only itself: if a newer trace has taken scr over, destroying the older one leaves
// the newer one running.
PoseTrace::~PoseTrace() {
  if (scr == this) scr = nullptr;
}

void PoseTrace::Note(const char* kind, std::string struck, bool fatal) {
  if (scr) scr->events_.push_back({kind, std::move(struck), fatal});
}

void PoseTrace::WriteFighter(std::string& line, const std::string& id, fl::RagdollCharacter* ragdoll,
                             fl::SceneObject* body, bool& first, fl::Vec3 origin) const {
  const fl::Skeleton* skeleton = body ? body->GetComponent<fl::Skeleton>() : nullptr;
  // Leaves before the comma is written and before `first` changes, so a skipped fighter leaves no
  // gap in the JSON array. A null body ends here too, as it yields no skeleton.
  if (!skeleton || !body->ActiveInHierarchy()) return;
  const bool simulated = ragdoll && ragdoll->IsActive();
  line += first ? "" : ",";
  first = false;
  line += "{\"id\":\"" + id + "\"";
  for (int i = 0; i < 3; ++i) {
    fl::Transform* bone = skeleton->Bone(kTraced[i]);
    if (!bone) continue;
    // Taken from the origin in double: a float bone position far out rounds to half a unit.
    glm::dvec3 target = bone->PrecisePosition() - glm::dvec3(origin), sim = target;
    // Without an active ragdoll both positions stay equal. With one, the muscle is looked up by
    // bone name and accepted only if it drives this very bone; its positions are used without
    // subtracting the origin.
    if (simulated)
      if (const fl::RagdollCharacter::Muscle* m = ragdoll->FindMuscle(bone->Owner().Name());
          m && m->target == bone) {
        target = glm::dvec3(m->animatedPosition);
        sim = glm::dvec3(m->simulatedPosition);
      }
    line += fmt::format(",\"{}\":{{\"target\":{},\"body\":{}}}", kTracedNames[i], Vec(target), Vec(sim));
  }
  line += "}";
}

void PoseTrace::OnPostUpdate() {
  if (!out_) return;
  const fl::Clock& clock = fl::Clock::Current();
  std::string fighters;
  bool first = true;
  PlayerController* player = PlayerController::scr;
  EnemyController* enemy = EnemyManager::scr ? EnemyManager::scr->CurrentEnemy() : nullptr;
  if (enemy && !enemy->Owner().ActiveInHierarchy()) enemy = nullptr;
  fl::RagdollCharacter* playerRagdoll = player ? player->ragdoll : nullptr;
  fl::RagdollCharacter* enemyRagdoll = enemy ? enemy->ragdollRig : nullptr;
  // Both ragdolls share one physics world, and so one origin.
  fl::Vec3 origin(0.0f);
  // With both ragdolls active the player's origin is the one kept. With neither, it stays zero and
  // the positions come out in world coordinates.
  if (enemyRagdoll && enemyRagdoll->IsActive()) origin = enemyRagdoll->Solver().Origin();
  if (playerRagdoll && playerRagdoll->IsActive()) origin = playerRagdoll->Solver().Origin();
  if (player) WriteFighter(fighters, "player", playerRagdoll, &player->Owner(), first, origin);
  if (enemy)
    WriteFighter(fighters, fmt::format("enemy:{}", enemy->GetQueueIndex()), enemyRagdoll,
                 enemy->CurrentBody(), first, origin);
  std::string events;
  for (const Event& e : events_)
    events += fmt::format("{}{{\"kind\":\"{}\",\"struck\":\"{}\"{}}}", events.empty() ? "" : ",", e.kind,
                          e.struck, e.fatal ? ",\"fatal\":true" : "");
  // Emptied once formatted, so a strike appears in one line only.
  events_.clear();
  std::fputs(fmt::format("{{\"frame\":{},\"time\":{:.4f},\"origin\":{},\"fighters\":[{}],\"events\":[{}]}}\n",
                         clock.FrameCount(), clock.Time(), Vec(glm::dvec3(origin)), fighters, events)
                 .c_str(),
             out_);
}
