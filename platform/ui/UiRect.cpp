/*
 * Turns anchors, offsets and pivot into a rectangle in canvas units plus a matrix for scale and
 * rotation, then into screen or world positions. Setters store values and raise one shared epoch;
 * the getters call Resolve, which recomputes when the epoch, the transform's version or the screen
 * size differs from its cache. Resolve recurses into the nearest ancestor with a UiRect, so
 * parents are current before their children use them. The cached rectangle stays unrotated; the
 * matrix carries the turning and is applied when corners are asked for.
 */
#include "platform/ui/UiRect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace fl {

namespace {
// Starts at 1 so that a fresh cache (epoch 0) is always stale.
std::uint64_t g_epoch = 1;

glm::mat3 Translation(Vec2 t) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}

Vec2 Apply(const glm::mat3& m, Vec2 p) { return Vec2(m * glm::vec3(p, 1.0f)); }

// Scale and z rotation of the object's own transform, about `pivot` (canvas units).
glm::mat3 LocalMatrix(const Transform& t, Vec2 pivot) {
  const Vec3 scale = t.LocalScale();
  const Quat q = t.LocalRotation();
  const bool unrotated = q.x == 0.0f && q.y == 0.0f && q.z == 0.0f;
  if (unrotated && scale.x == 1.0f && scale.y == 1.0f) return glm::mat3(1.0f);
  glm::mat3 rs(1.0f);
  if (!unrotated) {
    // The angle is read from where the x axis lands: (0, 1) gives 90 degrees. The z part of the
    // turned axis is ignored.
    const Vec3 xAxis = q * kRight;
    const float angle = std::atan2(xAxis.y, xAxis.x);
    const float c = std::cos(angle), s = std::sin(angle);
    rs[0] = glm::vec3(c, s, 0.0f);
    rs[1] = glm::vec3(-s, c, 0.0f);
  }
  rs[0] *= scale.x;
  rs[1] *= scale.y;
  // Read right to left: pivot to zero, scale and turn, pivot back, which leaves the pivot point
  // where it was.
  return Translation(pivot) * rs * Translation(-pivot);
}
}  // namespace

void UiRect::InvalidateAll() { ++g_epoch; }

// Rectangles below may have a different nearest ancestor once this one comes or goes.
UiRect::UiRect() { InvalidateAll(); }
UiRect::~UiRect() { InvalidateAll(); }

void UiRect::SetAnchorMin(Vec2 a) {
  anchorMin_ = a;
  InvalidateAll();
}
void UiRect::SetAnchorMax(Vec2 a) {
  anchorMax_ = a;
  InvalidateAll();
}
void UiRect::SetAnchors(Vec2 min, Vec2 max) {
  anchorMin_ = min;
  anchorMax_ = max;
  InvalidateAll();
}
void UiRect::SetOffsetMin(Vec2 o) {
  offsetMin_ = o;
  InvalidateAll();
}
void UiRect::SetOffsetMax(Vec2 o) {
  offsetMax_ = o;
  InvalidateAll();
}
void UiRect::SetOffsets(Vec2 min, Vec2 max) {
  offsetMin_ = min;
  offsetMax_ = max;
  InvalidateAll();
}
void UiRect::SetPivot(Vec2 p) {
  pivot_ = p;
  InvalidateAll();
}

void UiRect::SetAnchoredPosition(Vec2 p) {
  const Vec2 size = SizeDelta();
  // Example: size (100, 40), pivot (0.5, 0.5) and position (10, 0) give offsets (-40, -20) and
  // (60, 20).
  offsetMin_ = p - size * pivot_;
  offsetMax_ = offsetMin_ + size;
  InvalidateAll();
}

void UiRect::SetSizeDelta(Vec2 s) {
  // Read before the offsets change, so the pivot holds its place; with pivot x 0 all growth in
  // width goes to the right.
  const Vec2 anchored = AnchoredPosition();
  offsetMin_ = anchored - s * pivot_;
  offsetMax_ = offsetMin_ + s;
  InvalidateAll();
}

void UiRect::Resolve() const {
  const ScreenInfo& screen = GetScene().GetEngine().GetScreen();
  const Transform& transform = GetTransform();
  if (cache_.epoch == g_epoch && cache_.transformVersion == transform.Version() &&
      cache_.screenWidth == screen.width && cache_.screenHeight == screen.height)
    return;
  cache_.epoch = g_epoch;
  cache_.transformVersion = transform.Version();
  cache_.screenWidth = screen.width;
  cache_.screenHeight = screen.height;

  // On a canvas object the rectangle is the whole canvas: anchors, offsets and the object's own
  // scale and rotation play no part.
  if (Canvas* own = Owner().GetComponent<Canvas>()) {
    cache_.canvas = own;
    cache_.rect = own->CanvasRect();
    cache_.matrix = glm::mat3(1.0f);
    return;
  }

  // The parent rectangle: the nearest ancestor with a UiRect or a Canvas; without either the
  // element is laid out against the screen in pixels and belongs to no canvas.
  Canvas* canvas = nullptr;
  Rect parent{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
  glm::mat3 parentMatrix(1.0f);
  for (const Transform* t = transform.Parent(); t; t = t->Parent()) {
    const SceneObject& o = t->Owner();
    if (const UiRect* r = o.GetComponent<UiRect>()) {
      // Brings the ancestor's cache up to date first; its matrix already includes those further
      // up, so the walk can stop here.
      r->Resolve();
      canvas = r->cache_.canvas;
      parent = r->cache_.rect;
      parentMatrix = r->cache_.matrix;
      break;
    }
    if (Canvas* c = o.GetComponent<Canvas>()) {
      canvas = c;
      parent = c->CanvasRect();
      break;
    }
  }

  const Vec2 origin{parent.x, parent.y};
  const Vec2 size{parent.width, parent.height};
  // Example: parent 800 x 600 at zero, both anchors (0.5, 0.5), offsets (-100, -20) and (100, 20)
  // give (300, 280) to (500, 320).
  const Vec2 lo = origin + anchorMin_ * size + offsetMin_;
  Vec2 hi = origin + anchorMax_ * size + offsetMax_;
  // Offsets that cross would give a negative size; this collapses it to zero at lo.
  hi = glm::max(hi, lo);
  cache_.canvas = canvas;
  cache_.rect = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  const Vec2 pivotPoint = lo + (hi - lo) * pivot_;
  // The element's own matrix applies first, then its ancestors', so a turned parent carries its
  // children with it.
  cache_.matrix = parentMatrix * LocalMatrix(transform, pivotPoint);
}

Rect UiRect::CanvasRect() const {
  Resolve();
  return cache_.rect;
}

const glm::mat3& UiRect::CanvasMatrix() const {
  Resolve();
  return cache_.matrix;
}

Canvas* UiRect::OwningCanvas() const {
  Resolve();
  return cache_.canvas;
}

std::array<Vec2, 4> UiRect::CanvasCorners() const {
  Resolve();
  const Rect& r = cache_.rect;
  const glm::mat3& m = cache_.matrix;
  return {Apply(m, {r.x, r.y}), Apply(m, {r.x + r.width, r.y}), Apply(m, {r.x + r.width, r.y + r.height}),
          Apply(m, {r.x, r.y + r.height})};
}

namespace {
bool IsWorld(const Canvas* c) { return c && c->Mode() == Canvas::RenderMode::WorldSpace; }

// Projects canvas points of a world-space canvas; false when there is no main camera or a
// point lies behind it. The canvas is placed relative to the camera's drawing origin, the
// difference formed in double, so that a label far from the world's zero is hit where it is drawn.
bool Project(const Canvas& canvas, const std::array<Vec2, 4>& in, std::array<Vec2, 4>& out) {
  const Camera* cam = Camera::Main();
  if (!cam) return false;
  const glm::dvec3 origin = cam->DrawingOrigin();
  const Mat4 toClip = cam->ProjectionMatrix() * cam->ViewMatrixRelativeTo(origin) *
                      canvas.GetTransform().LocalToWorldRelativeTo(origin);
  const ScreenInfo& screen = Screen::Info();
  for (size_t i = 0; i < 4; ++i) {
    const Vec4 clip = toClip * Vec4(in[i], 0.0f, 1.0f);
    // In front of the camera the clip w is the distance along its view.
    if (!(clip.w > 0.0f)) return false;
    // Dividing by w gives -1..1 across the view; 0.5 on a screen 800 wide lands at pixel 600.
    const Vec2 ndc = Vec2(clip) / clip.w;
    out[i] = Vec2((ndc.x * 0.5f + 0.5f) * static_cast<float>(screen.width),
                  (ndc.y * 0.5f + 0.5f) * static_cast<float>(screen.height));
  }
  return true;
}
}  // namespace

std::array<Vec2, 4> UiRect::ScreenCorners() const {
  std::array<Vec2, 4> corners = CanvasCorners();
  const Canvas* canvas = cache_.canvas;
  if (IsWorld(canvas)) {
    std::array<Vec2, 4> out{};
    // Project may fail after writing some corners, so all four are reset together.
    if (!Project(*canvas, corners, out)) out.fill(Vec2(0.0f));
    return out;
  }
  const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
  for (Vec2& c : corners) c *= scale;
  return corners;
}

std::array<Vec3, 4> UiRect::WorldCorners() const {
  const std::array<Vec2, 4> corners = IsWorld(OwningCanvas()) ? CanvasCorners() : ScreenCorners();
  std::array<Vec3, 4> out{};
  const Canvas* canvas = cache_.canvas;
  for (size_t i = 0; i < 4; ++i)
    out[i] = IsWorld(canvas) ? canvas->GetTransform().TransformPoint(Vec3(corners[i], 0.0f))
                             : Vec3(corners[i], 0.0f);
  return out;
}

Rect UiRect::ScreenRect() const {
  Resolve();
  const Rect r = cache_.rect;
  const Canvas* canvas = cache_.canvas;
  if (IsWorld(canvas)) {
    // Takes the plain rectangle without the element's matrix, so its scale and rotation do not
    // show here as they do in ScreenCorners.
    const std::array<Vec2, 4> in{Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y},
                                 Vec2{r.x + r.width, r.y + r.height}, Vec2{r.x, r.y + r.height}};
    std::array<Vec2, 4> out{};
    if (!Project(*canvas, in, out)) return Rect{};
    // Perspective can turn the rectangle into an uneven quadrilateral, so the result is the box
    // around its four points.
    Vec2 lo = out[0], hi = out[0];
    for (const Vec2& p : out) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  const float s = canvas ? canvas->ScaleFactor() : 1.0f;
  return Rect{r.x * s, r.y * s, r.width * s, r.height * s};
}

}  // namespace fl
