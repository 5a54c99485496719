#include "progression/UIMover.h"

#include <cmath>

#include "platform/content/Random.h"
#include "platform/core/Clock.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"
#include "progression/CurveManager.h"
#include "progression/ScreenPlacement.h"

void UIMover::Init() { tr = &Owner(); }

fl::Vec3 UIMover::Position() const {
  const fl::UiRect* rect = Owner().GetComponent<fl::UiRect>();
  return rect ? ScreenPlacement::Center(*rect) : Owner().GetTransform().Position();
}

void UIMover::SetPosition(fl::Vec3 screen) {
  if (fl::UiRect* rect = Owner().GetComponent<fl::UiRect>())
    ScreenPlacement::SetCenter(*rect, screen);
  else
    Owner().GetTransform().SetPosition(screen);
}

void UIMover::StartMove(fl::Vec3 startPos, fl::Vec3 endPos, float flightDuration,
                        std::shared_ptr<ArrivalEvent> reached) {
  // A coin taken over mid-flight lands first, so the share it carries is still paid.
  if (active) Land();
  if (!tr) Init();
  tr->SetActive(true);
  SetPosition(startPos);
  t = 0.0f;
  start = startPos;
  end = endPos;
  duration = flightDuration;
  onReached = std::move(reached);
  mid = GetRadomMid(start, end);
  active = true;
}

fl::Vec3 UIMover::GetRadomMid(fl::Vec3 from, fl::Vec3 to) const {
  const fl::Vec3 d = to - from;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const fl::Vec3 u = length > 0.00001f ? d / length : fl::Vec3(0.0f);
  const fl::Vec3 side{u.y, -u.x, 0.0f};
  const float a = fl::Random::Range(0.0f, 0.5f);
  const float o = fl::Random::Range(-r, r);
  return from + d * a + side * o;
}

void UIMover::Move() {
  if (!active) return;
  // A zero or negative duration lands on the first step instead of dividing by zero.
  const float dt = fl::Clock::Current().RealFrameTime();
  t = duration > 0.0f ? t + dt / duration : 1.0f;
  const float s = speedCurve.Evaluate(t);
  SetPosition(CurveManager::Curve(start, mid, end, s));
  if (t >= 1.0f) Land();
}

void UIMover::Land() {
  active = false;
  if (tr) tr->SetActive(false);
  // Taken out first: a listener may start a new flight on this coin.
  std::shared_ptr<ArrivalEvent> event = std::move(onReached);
  onReached.reset();
  if (event) event->Fire();
}
