#include "platform/render/Camera.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"

namespace fl {

namespace {
// Every camera that exists, in creation order, so that finding the main one rarely needs a
// walk over the scenes: several objects ask for it every frame.
std::vector<Camera*>& AllCameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}

// Depth first over active objects, without allocating: the order that decides between
// several candidates.
Camera* FindCamera(const SceneObject& o, Camera*& firstActive) {
  if (!o.ActiveInHierarchy()) return nullptr;
  for (const auto& c : o.Components())
    if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->IsActive()) {
      if (cam->IsMain()) return cam;
      if (!firstActive) firstActive = cam;
    }
  for (const Transform* child : o.GetTransform().Children())
    if (Camera* found = FindCamera(child->Owner(), firstActive)) return found;
  return nullptr;
}
}  // namespace

Camera::Camera() { AllCameras().push_back(this); }

Camera::~Camera() { std::erase(AllCameras(), this); }

Camera* Camera::Main() {
  if (!Engine::HasCurrent()) return nullptr;
  Engine& e = Engine::Current();
  const Scene* current = &e.CurrentScene();
  const Scene* persistent = &e.PersistentScene();
  // Active means enabled on an active object in a live scene, which is what the walk below
  // looks for. With one main candidate, or one candidate and none main, the walk's order
  // does not matter.
  Camera* main = nullptr;
  Camera* active = nullptr;
  int mains = 0, actives = 0;
  for (Camera* cam : AllCameras()) {
    if (!cam->IsActive()) continue;
    const Scene* scene = &cam->GetScene();
    if (scene != current && scene != persistent) continue;
    ++actives;
    active = cam;
    if (cam->IsMain()) {
      ++mains;
      main = cam;
    }
  }
  if (mains == 1) return main;
  if (mains == 0 && actives <= 1) return active;
  Camera* any = nullptr;
  for (Scene* s : {&e.CurrentScene(), &e.PersistentScene()})
    for (const SceneObject* root : s->RootObjects())
      if (Camera* found = FindCamera(*root, any)) return found;
  return any;
}

float Camera::Aspect() const {
  const ScreenInfo& s = Screen::Info();
  return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  // The world is x right, y up, z forward, and so is the camera's own frame: its right shows
  // on the right of the screen. View space looks along -z, so the forward axis is flipped.
  const Mat4 cameraToWorld = glm::translate(Mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
  return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

glm::dvec3 Camera::DrawingOrigin() const { return GetTransform().PrecisePosition(); }

Mat4 Camera::ViewMatrixRelativeTo(const glm::dvec3& origin) const {
  const Transform& t = GetTransform();
  const Mat4 cameraToWorld =
      glm::translate(Mat4(1.0f), Vec3(t.PrecisePosition() - origin)) * glm::mat4_cast(t.Rotation());
  return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

Mat4 Camera::ProjectionMatrix() const {
  return glm::perspective(glm::radians(fieldOfView_), Aspect(), nearPlane_, farPlane_);
}

Vec3 Camera::WorldToScreen(Vec3 world) const {
  const glm::dvec3 origin = DrawingOrigin();
  const Vec4 view = ViewMatrixRelativeTo(origin) * Vec4(Vec3(glm::dvec3(world) - origin), 1.0f);
  const Vec4 clip = ProjectionMatrix() * view;
  const ScreenInfo& s = Screen::Info();
  const float w = clip.w != 0.0f ? clip.w : 1e-6f;
  const Vec3 ndc = Vec3(clip) / w;
  return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(s.width),
          (ndc.y * 0.5f + 0.5f) * static_cast<float>(s.height), -view.z};
}

}  // namespace fl
