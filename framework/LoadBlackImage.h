#pragma once
// The full-screen image of scene 0 that is shown, in the loading colour, only in the black
// loading style.
#include "platform/core/Component.h"

namespace StandardAssets {

class LoadBlackImage : public fl::Component {
 public:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  // Shows the image only in the black style and gives it the loading colour.
  void Apply();
};

}  // namespace StandardAssets
