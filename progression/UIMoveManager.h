#pragma once
// The coin layer: a fixed pool of coins handed out in turn, each flight optionally delayed.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "progression/ArrivalEvent.h"

class UIMover;

class UIMoveManager : public fl::Component {
 public:
  // The single instance of the game scene; cleared when it goes.
  static UIMoveManager* scr;

  // The name of the coin template; its root carries a UIMover.
  std::string prefObject;
  // Pool size; below 1 is a content error (logged once, flights then land at once).
  int count = 1;

  // Launches one coin from start to end (screen pixels), after `delay` real seconds.
  void StartMove(fl::Vec3 start, fl::Vec3 end, float duration, float delay,
                 std::shared_ptr<ArrivalEvent> onReached);

  const std::vector<UIMover*>& Movers() const { return movers; }
  int Index() const { return index; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void BuildPool();
  void Launch(fl::Vec3 start, fl::Vec3 end, float duration, std::shared_ptr<ArrivalEvent> onReached);
  fl::Routine DelayedLaunch(fl::Vec3 start, fl::Vec3 end, float duration, float delay,
                            std::shared_ptr<ArrivalEvent> onReached);

  std::vector<UIMover*> movers;
  int index = 0;
  bool poolBuilt_ = false;
  bool poolErrorLogged_ = false;
};
