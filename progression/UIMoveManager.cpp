/*
 * Hands flights to a fixed pool of coins in rotation and steps them each frame. StartMove launches
 * directly or through a delayed routine, and both paths end in Launch, which builds the pool if
 * OnStart has not yet done so. When the pool is empty the arrival event fires at once, so callers
 * still get their callback.
 */
#include "progression/UIMoveManager.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"
#include "progression/UIMover.h"

UIMoveManager* UIMoveManager::scr = nullptr;

void UIMoveManager::OnCreate() { scr = this; }

void UIMoveManager::OnDestroy() {
  if (scr == this) scr = nullptr;
}

void UIMoveManager::OnStart() { BuildPool(); }

void UIMoveManager::BuildPool() {
  if (poolBuilt_) return;
  // Set before the work, so a failed build is not repeated on each launch.
  poolBuilt_ = true;
  if (count < 1) {
    fl::Log::Error("UIMoveManager: coin pool size " + std::to_string(count) +
                   " is below 1; rewards are paid without flying coins");
    poolErrorLogged_ = true;
    return;
  }
  movers.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    fl::SceneObject* copy = fl::Templates::Instantiate(prefObject, &GetTransform());
    UIMover* mover = copy ? copy->GetComponentInChildren<UIMover>(true) : nullptr;
    if (!mover) {
      fl::Log::Error("UIMoveManager: coin template \"" + prefObject + "\" is missing or has no UIMover");
      poolErrorLogged_ = true;
      if (copy) copy->GetScene().Destroy(*copy);
      // One bad copy empties the whole pool, which sends later launches down the pay-at-once path.
      movers.clear();
      return;
    }
    mover->Init();
    copy->GetTransform().SetLocalScale(fl::Vec3(1.0f));
    copy->SetActive(false);
    movers.push_back(mover);
  }
}

void UIMoveManager::OnUpdate() {
  // Idle coins return from Move immediately.
  for (UIMover* mover : movers) mover->Move();
}

void UIMoveManager::StartMove(fl::Vec3 start, fl::Vec3 end, float duration, float delay,
                              std::shared_ptr<ArrivalEvent> onReached) {
  if (delay != 0.0f)
    StartRoutine(DelayedLaunch(start, end, duration, delay, std::move(onReached)));
  else
    Launch(start, end, duration, std::move(onReached));
}

fl::Routine UIMoveManager::DelayedLaunch(fl::Vec3 start, fl::Vec3 end, float duration, float delay,
                                         std::shared_ptr<ArrivalEvent> onReached) {
  co_await fl::WaitRealSeconds(delay);
  Launch(start, end, duration, std::move(onReached));
}

void UIMoveManager::Launch(fl::Vec3 start, fl::Vec3 end, float duration,
                           std::shared_ptr<ArrivalEvent> onReached) {
  // A launch before the pool exists (the first frame) builds it now.
  BuildPool();
  if (movers.empty()) {
    if (!poolErrorLogged_) {
      fl::Log::Error("UIMoveManager: no coins to fly; rewards are paid at once");
      poolErrorLogged_ = true;
    }
    if (onReached) onReached->Fire();
    return;
  }
  // A pool of 3 is used in the order 0, 1, 2, 0. A coin that is still flying when its turn comes
  // lands first and pays its share.
  UIMover* mover = movers[static_cast<std::size_t>(index % static_cast<int>(movers.size()))];
  // The mask wraps 2147483647 to 0, so the index never turns negative.
  index = static_cast<int>(static_cast<unsigned>(index) + 1u) & 0x7fffffff;
  mover->StartMove(start, end, duration, std::move(onReached));
}
