#pragma once
// The advertising facade; built without an advertising network, so every reward is granted
// at once and every other request does nothing.
#include <functional>
#include <string_view>

#include "platform/core/Component.h"

namespace StandardAssets {

class AdScript : public fl::Component {
 public:
  // Grants the reward at once while in free mode; cancelAction is never called.
  static void StartReward(std::string_view s, const std::function<void()>& rvAction,
                          const std::function<void()>& cancelAction = {});
  // Does nothing; interNextAction is not called.
  static void StartInterstitial(std::string_view s, const std::function<void()>& interNextAction);
  static void StartBanner();
  static void StopBanner();

 private:
  static bool free;
};

}  // namespace StandardAssets
