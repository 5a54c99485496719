#pragma once
// Places an interface element for the screen's shape: its tall rectangle on phone-shaped
// screens, its wide one on screens wider than kWideAspect (tablets, landscape windows), where
// the HUD stands beside the fight instead of over it. Follows the screen as it is resized.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Screen.h"

namespace fl {
class UiRect;
}

namespace StandardAssets {

class WideLayout : public fl::Component {
 public:
  // Width over height above which a screen takes the wide layout.
  static constexpr float kWideAspect = 0.75f;

  struct Placement {
    fl::Vec2 anchorMin{0.0f}, anchorMax{1.0f}, offsetMin{0.0f}, offsetMax{0.0f};
  };
  Placement tall;
  Placement wide;

  static bool IsWide(const fl::ScreenInfo& screen);
  // Whether the wide placement is the one applied now.
  bool WideApplied() const { return applied_ == 1; }

  void OnEnable() override;
  void OnUpdate() override;

 private:
  void Apply();
  int applied_ = -1;  // -1 none yet, 0 tall, 1 wide
};

}  // namespace StandardAssets
