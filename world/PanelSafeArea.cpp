#include "world/PanelSafeArea.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/ui/UiRect.h"

void PanelSafeArea::OnCreate() { Init(); }

void PanelSafeArea::OnStart() { Init(); }

void PanelSafeArea::OnUpdate() {
  // In play the safe area is applied at start and not followed afterwards.
  SetEnabled(false);
  Init();
}

void PanelSafeArea::Init() {
  Panel = Owner().GetComponent<fl::UiRect>();
  if (Panel) Panel->SetOffsets(fl::Vec2(0.0f), fl::Vec2(0.0f));
  Owner().SetName(kObjectName);
  Refresh();
}

fl::Rect PanelSafeArea::GetSafeArea() { return fl::Screen::SafeArea(); }

void PanelSafeArea::Refresh() {
  const fl::Rect s = GetSafeArea();
  if (s != LastSafeArea) ApplySafeArea(s);
}

void PanelSafeArea::ApplySafeArea(fl::Rect r) {
  LastSafeArea = r;
  const float w = static_cast<float>(fl::Screen::Width());
  const float h = static_cast<float>(fl::Screen::Height());
  // A screen without size leaves the anchors where they are rather than dividing by zero.
  if (!Panel || !(w > 0.0f) || !(h > 0.0f)) return;
  Panel->SetAnchors(fl::Vec2(r.x / w, r.y / h), fl::Vec2((r.x + r.width) / w, (r.y + r.height) / h));
}
