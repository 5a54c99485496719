#pragma once
// Keeps developer-only objects out of release builds: deactivates its object on creation
// when the settings' build type is release.
#include "platform/core/Component.h"

namespace StandardAssets {

class DisableOnRelease : public fl::Component {
 public:
  void OnCreate() override;
};

}  // namespace StandardAssets
