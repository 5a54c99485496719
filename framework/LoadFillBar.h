#pragma once
// The optional loading bar of scene 0: holds one load operation until the bar is full.
#include "framework/SettingsData.h"
#include "platform/core/Component.h"

namespace fl {
class Image;
}

namespace StandardAssets {

class LoadFillBar : public fl::Component {
 public:
  // The bar, set on creation.
  static LoadFillBar* loadFillBar;

  // Copied from the settings when filling starts.
  SettingsData::LoadingType loadType = SettingsData::LoadingType::directly;
  // The bar's image, whose fill amount shows the progress; set on the scene object.
  fl::Image* fillImage = nullptr;
  // Filling has started.
  bool startFill = false;
  // Seconds since filling started.
  float time = 0.0f;
  // When set, finishing keeps the load operation: scene 0 then stays.
  bool onetime = false;

  void OnCreate() override;
  void OnStart() override;
  void OnPostUpdate() override;
  void OnDestroy() override;

 private:
  void StartLoad();
  void Finish();
};

}  // namespace StandardAssets
