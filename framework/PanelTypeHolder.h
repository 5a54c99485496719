#pragma once
// Tags the root object of a panel with its kind, so the panel manager can find it.
#include "framework/PanelType.h"
#include "platform/core/Component.h"

namespace StandardAssets {

class PanelTypeHolder : public fl::Component {
 public:
  PanelTypeHolder() = default;
  explicit PanelTypeHolder(PanelType type) : panelType(type) {}

  PanelType panelType = PanelType::menu;
};

}  // namespace StandardAssets
