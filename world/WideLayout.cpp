/*
 * Switches a UI rectangle between two placements by screen aspect, checking every frame but
 * writing only when the choice changes.
 */
#include "world/WideLayout.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"

namespace StandardAssets {

bool WideLayout::IsWide(const fl::ScreenInfo& screen) {
  // A height of zero counts as tall, as does a ratio of exactly 0.75.
  return screen.height > 0 &&
         static_cast<float>(screen.width) / static_cast<float>(screen.height) > kWideAspect;
}

void WideLayout::OnEnable() { Apply(); }

void WideLayout::OnUpdate() { Apply(); }

void WideLayout::Apply() {
  const int wanted = IsWide(fl::Screen::Info()) ? 1 : 0;
  if (wanted == applied_) return;
  fl::UiRect* rect = Owner().GetComponent<fl::UiRect>();
  // applied_ stays unchanged here, so the next frame tries again.
  if (!rect) return;
  const Placement& p = wanted ? wide : tall;
  rect->SetAnchors(p.anchorMin, p.anchorMax);
  rect->SetOffsets(p.offsetMin, p.offsetMax);
  applied_ = wanted;
}

}  // namespace StandardAssets
