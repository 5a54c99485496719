#pragma once
// Fades its image in from transparent black to the image's own colour each time it is
// shown, over the settings' image fade-in time in real seconds.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Image;
}

class ImageFadeIn : public fl::Component {
 public:
  // The fade time of the settings record, 0.25 s without one.
  static float FadeTime();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPostUpdate() override;

  bool Animating() const { return _animate; }
  float Elapsed() const { return _time; }
  fl::Color ImageColor() const { return _imageColor; }

 private:
  fl::Color _startColor{0.0f, 0.0f, 0.0f, 0.0f};
  fl::Color _imageColor{1.0f};
  fl::Image* _image = nullptr;
  bool _animate = false;
  float _time = 0.0f;
};
