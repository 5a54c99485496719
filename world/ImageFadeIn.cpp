/*
 * Adds up real frame time after each enable and blends the image towards the colour it had at
 * creation.
 */
#include "world/ImageFadeIn.h"

#include <algorithm>

#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/core/Clock.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"

float ImageFadeIn::FadeTime() {
  using StandardAssets::SA;
  return SA::Settings ? SA::Settings->otherSettings.imageFadeInTime : 0.25f;
}

void ImageFadeIn::OnCreate() {
  _image = Owner().GetComponent<fl::Image>();
  // The colour must be read before OnEnable overwrites it with the transparent one.
  if (_image) _imageColor = _image->Color();
  _startColor = fl::Color(0.0f, 0.0f, 0.0f, 0.0f);
}

void ImageFadeIn::OnEnable() {
  if (_image) _image->SetColor(_startColor);
  _animate = true;
}

void ImageFadeIn::OnDisable() {
  if (_image) _image->SetColor(_startColor);
  // Clearing the time makes the next showing fade from the beginning.
  _time = 0.0f;
}

void ImageFadeIn::OnPostUpdate() {
  if (!_animate) return;
  _time += fl::Clock::Current().RealFrameTime();
  const float fadeTime = FadeTime();
  // A fade time of zero or less shows the colour at once instead of dividing by it.
  const float f = fadeTime > 0.0f ? std::clamp(_time / fadeTime, 0.0f, 1.0f) : 1.0f;
  // After 0.1 s of a 0.25 s fade, f is 0.4 and each channel, alpha included, stands at 40 percent.
  if (_image) _image->SetColor(_startColor + (_imageColor - _startColor) * f);
  if (!(_time <= fadeTime)) _animate = false;
}
