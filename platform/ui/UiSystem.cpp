/*
 * Flattens the active canvases into one ordered list of elements and uses that list both for
 * drawing and for finding what lies under the pointer. Collection first gathers canvases, then
 * sorts them, then walks each canvas's objects; hit tests read the result backwards, since the
 * last item is on top. Pointer dispatch remembers the handler found on a press until the release,
 * which may come many frames later. The canvas list, the raycast list and that remembered press
 * are shared by all callers.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/UiElement.h"
#include "platform/ui/UiRect.h"

namespace fl {

namespace {

struct CanvasEntry {
  Canvas* canvas;
  int sequence;  // hierarchy order
};

// Two views of one component: the handler receives the calls, the component tells whether it is
// still active and not being removed.
struct Handler {
  PointerHandler* handler = nullptr;
  Component* component = nullptr;
};

// Shared by every engine (main thread only); kept so that steady frames do not allocate.
struct State {
  Handler pressed;
  std::vector<CanvasEntry> canvases;
  // Overwritten by each raycast, so its items must not be kept across one.
  std::vector<UiSystem::DrawItem> scratch;
} g_state;

// An inactive or destroyed object ends the walk for its whole subtree, whereas an inactive Canvas
// component only leaves out itself. A parent canvas is numbered before those nested in it.
void FindCanvases(SceneObject& o, int& sequence) {
  if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
  if (Canvas* c = o.GetComponent<Canvas>(); c && c->IsActive()) g_state.canvases.push_back({c, sequence++});
  for (Transform* child : o.GetTransform().Children()) FindCanvases(child->Owner(), sequence);
}

void FindCanvases(Scene& scene, int& sequence) {
  for (SceneObject* root : scene.RootObjects()) FindCanvases(*root, sequence);
}

void CollectElements(SceneObject& o, Canvas& canvas, std::vector<UiSystem::DrawItem>& out) {
  if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
  // A canvas below another is drawn as a canvas of its own.
  if (&o != &canvas.Owner() && o.GetComponent<Canvas>()) return;
  // An object without a UiRect adds no elements of its own, but its children are still visited.
  if (UiRect* rect = o.GetComponent<UiRect>())
    for (const auto& c : o.Components()) {
      auto* e = dynamic_cast<UiElement*>(c.get());
      if (e && e->IsActive() && !e->IsDestroyed()) out.push_back({&canvas, rect, e});
    }
  for (Transform* child : o.GetTransform().Children()) CollectElements(child->Owner(), canvas, out);
}

void BuildDrawOrder(std::vector<UiSystem::DrawItem>& out) {
  auto& canvases = g_state.canvases;
  std::sort(canvases.begin(), canvases.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
    const bool aOverlay = a.canvas->Mode() == Canvas::RenderMode::ScreenOverlay;
    const bool bOverlay = b.canvas->Mode() == Canvas::RenderMode::ScreenOverlay;
    // When the modes differ, a sorts first exactly when b is the overlay, which puts world-space
    // canvases underneath.
    if (aOverlay != bOverlay) return bOverlay;
    if (a.canvas->SortOrder() != b.canvas->SortOrder()) return a.canvas->SortOrder() < b.canvas->SortOrder();
    // std::sort does not keep the order of equal entries, so the sequence number has to settle
    // ties.
    return a.sequence < b.sequence;
  });
  out.clear();
  for (const CanvasEntry& e : canvases) CollectElements(e.canvas->Owner(), *e.canvas, out);
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// The quad (in either winding) contains p; false for a quad without area.
bool QuadContains(const std::array<Vec2, 4>& q, Vec2 p) {
  float area = 0.0f;
  // The shoelace sum is twice the signed area: a unit square gives 2 or -2 depending on winding.
  for (size_t i = 0; i < 4; ++i) area += Cross(q[i], q[(i + 1) % 4]);
  // Written as a negated comparison so that a NaN area is rejected too.
  if (!(std::fabs(area) > 1e-6f)) return false;
  bool anyPositive = false, anyNegative = false;
  for (size_t i = 0; i < 4; ++i) {
    // The sign tells on which side of the edge p lies. Inside a convex quad all signs agree; zero
    // counts for neither side, so a point on the border is a hit.
    const float side = Cross(q[(i + 1) % 4] - q[i], p - q[i]);
    anyPositive = anyPositive || side > 0.0f;
    anyNegative = anyNegative || side < 0.0f;
  }
  return !(anyPositive && anyNegative);
}

UiElement* RaycastElement(Engine& engine, Vec2 screenPos) {
  auto& items = g_state.scratch;
  UiSystem::CollectDrawOrder(engine, items);
  // Elements that do not catch the pointer are passed over, so they never hide a catching one
  // beneath them.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->element->CatchesPointer() && UiSystem::HitTest(*it, screenPos)) return it->element;
  return nullptr;
}

// The first active handler on the element's object or an ancestor, up to its canvas.
Handler FindHandler(UiElement& element) {
  const UiRect* rect = element.Owner().GetComponent<UiRect>();
  const Canvas* canvas = rect ? rect->OwningCanvas() : nullptr;
  for (Transform* t = &element.GetTransform(); t; t = t->Parent()) {
    SceneObject& o = t->Owner();
    for (const auto& c : o.Components()) {
      if (!c->IsActive() || c->IsDestroyed()) continue;
      if (auto* h = dynamic_cast<PointerHandler*>(c.get())) return {h, c.get()};
    }
    // Checked after the object's components, so a handler on the canvas object itself is still
    // found. Without a canvas the climb goes on to the root.
    if (canvas && &o == &canvas->Owner()) break;
  }
  return {};
}

// The handler test comes first because an empty Handler has no component to ask.
bool Usable(const Handler& h) { return h.handler && h.component->IsActive() && !h.component->IsDestroyed(); }

}  // namespace

void UiSystem::CollectDrawOrder(Scene& scene, std::vector<DrawItem>& out) {
  g_state.canvases.clear();
  int sequence = 0;
  FindCanvases(scene, sequence);
  BuildDrawOrder(out);
}

void UiSystem::CollectDrawOrder(Engine& engine, std::vector<DrawItem>& out) {
  g_state.canvases.clear();
  int sequence = 0;
  // One counter runs through both scenes, so on equal sort order the persistent scene's canvases
  // land on top.
  FindCanvases(engine.CurrentScene(), sequence);
  FindCanvases(engine.PersistentScene(), sequence);
  BuildDrawOrder(out);
}

bool UiSystem::HitTest(const DrawItem& item, Vec2 screenPos) {
  if (!item.canvas || !item.rect) return false;
  if (item.canvas->Mode() == Canvas::RenderMode::WorldSpace)
    return QuadContains(item.rect->ScreenCorners(), screenPos);
  const float scale = item.canvas->ScaleFactor();
  // Rejects zero, negative and NaN scales before the division below.
  if (!(scale > 0.0f)) return false;
  const glm::mat3& m = item.rect->CanvasMatrix();
  if (!(std::fabs(glm::determinant(m)) > 1e-12f)) return false;  // scaled to nothing
  // Takes the pointer back to the untransformed rectangle instead of transforming the rectangle.
  // At scale 2, pixel (300, 100) is canvas point (150, 50); if the matrix doubles sizes about a
  // pivot at (100, 50), the local point is (125, 50).
  const Vec2 local = Vec2(glm::inverse(m) * glm::vec3(screenPos / scale, 1.0f));
  return item.rect->CanvasRect().Contains(local);
}

SceneObject* UiSystem::Raycast(Engine& engine, Vec2 screenPos) {
  UiElement* e = RaycastElement(engine, screenPos);
  return e ? &e->Owner() : nullptr;
}

SceneObject* UiSystem::Raycast(Vec2 screenPos) {
  return Engine::HasCurrent() ? Raycast(Engine::Current(), screenPos) : nullptr;
}

bool UiSystem::IsPointerOverUi() {
  if (!Engine::HasCurrent()) return false;
  Engine& engine = Engine::Current();
  return Raycast(engine, engine.GetInput().pointerPosition) != nullptr;
}

void UiSystem::DispatchPointer(Engine& engine) {
  const InputFrame& in = engine.GetInput();
  const PointerEvent event{in.pointerPosition};
  // The press is handled before the release, so a tap that begins and ends within one frame still
  // gives down, up and click.
  if (in.pointerDown) {
    UiElement* target = RaycastElement(engine, in.pointerPosition);
    g_state.pressed = target ? FindHandler(*target) : Handler{};
    if (g_state.pressed.handler) g_state.pressed.handler->OnPointerDown(event);
  }
  if (in.pointerUp) {
    const Handler pressed = g_state.pressed;
    // Cleared before anything can return early, so a release always ends the press.
    g_state.pressed = {};
    // A handler switched off or destroyed since the press gets neither up nor click.
    if (!Usable(pressed)) return;
    UiElement* over = RaycastElement(engine, in.pointerPosition);
    // Decided before OnPointerUp runs, so whatever that call moves or hides cannot change whether
    // this was a click.
    const bool click = over && FindHandler(*over).handler == pressed.handler;
    pressed.handler->OnPointerUp(event);
    // The release may have switched the control off; objects stay in memory until the
    // removal step, so the check is safe.
    if (click && Usable(pressed)) pressed.handler->OnPointerClick(event);
  }
}

void UiSystem::Forget(const PointerHandler* handler) {
  if (g_state.pressed.handler == handler) g_state.pressed = {};
}

}  // namespace fl
