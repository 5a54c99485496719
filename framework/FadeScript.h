#pragma once
// The full-screen black fade of a scene: fades in from black when the scene starts, and
// fades to or from black on request with one completion action.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Image;
}

namespace StandardAssets {

class FadeScript : public fl::Component {
 public:
  // The fade of the current scene, set on creation.
  static FadeScript* fadeScript;

  // Starts a fade on the current scene's fade: to black when `fadeToBlack`, else from black
  // to clear; `action` (may be empty) runs when the fade ends. A fade still running is
  // restarted and its pending action is dropped.
  static void StartFade(bool fadeToBlack, std::function<void()> action);

  // The one pending completion action.
  std::function<void()> action;
  fl::Color colorFrom{0.0f, 0.0f, 0.0f, 1.0f};
  fl::Color colorTo{0.0f, 0.0f, 0.0f, 0.0f};
  // The full-screen image on the same object.
  fl::Image* image = nullptr;
  // A fade is running.
  bool animate = false;
  // Seconds since the running fade began.
  float time = 0.0f;

  void OnCreate() override;
  void OnPostUpdate() override;
  void OnDestroy() override;

  void Fade(bool fadeToBlack, std::function<void()> action);
};

}  // namespace StandardAssets
