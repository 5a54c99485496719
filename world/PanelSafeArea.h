#pragma once
// Shrinks a full-screen panel to the part of the screen free of notches and rounded corners,
// once at start.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class UiRect;
}

class PanelSafeArea : public fl::Component {
 public:
  // The name the panel's object takes.
  static constexpr const char* kObjectName = "pan_safeArea";

  // The panel's rectangle placement.
  fl::UiRect* Panel = nullptr;
  // The safe area applied last, in screen pixels.
  fl::Rect LastSafeArea{0.0f, 0.0f, 0.0f, 0.0f};

  // Takes the panel's rectangle, puts its edges on its anchors, renames it and refreshes.
  void Init();
  // Applies the device's safe area when it differs from the last one applied.
  void Refresh();
  // The device's safe area in screen pixels.
  static fl::Rect GetSafeArea();
  // Anchors the panel to the safe area `r`, as fractions of the screen.
  void ApplySafeArea(fl::Rect r);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
};
