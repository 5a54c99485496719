#pragma once
// Sets how an overlay canvas scales with the screen: a constant factor, or from a reference
// resolution by the screen's width, its height or a blend of both.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

// Sits on the same object as the Canvas. With ScaleWithScreenSize and MatchWidthOrHeight the
// scale is 2^lerp(log2(w / refW), log2(h / refH), match): match 0 follows the width, 1 the
// height, values between blend the two in log space.
class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class ScreenMatchMode { MatchWidthOrHeight };

  CanvasScaler();
  ~CanvasScaler() override;

  ScaleMode Mode() const { return mode_; }
  void SetMode(ScaleMode mode);
  ScreenMatchMode MatchMode() const { return matchMode_; }
  void SetMatchMode(ScreenMatchMode mode);
  // Canvas units of the screen the interface was designed for (720 x 1280 by default).
  Vec2 ReferenceResolution() const { return reference_; }
  void SetReferenceResolution(Vec2 size);
  // 0 = follow the width, 1 = follow the height; clamped to 0..1.
  float MatchFactor() const { return match_; }
  void SetMatchFactor(float match);
  // The factor of ConstantPixelSize (1 by default); values <= 0 count as 1.
  float ConstantScale() const { return constantScale_; }
  void SetConstantScale(float scale);

  // Screen pixels per canvas unit for a screen of this size; 1 when a size is not positive.
  float ScaleFor(int screenWidth, int screenHeight) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  ScaleMode mode_ = ScaleMode::ConstantPixelSize;
  ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
  Vec2 reference_{720.0f, 1280.0f};
  float match_ = 0.0f;
  float constantScale_ = 1.0f;
};

}  // namespace fl
