#include "platform/Camera.h"

#include "platform/Engine.h"
#include "platform/Screen.h"

namespace fl {

Camera* Camera::Main() {
  if (!Engine::HasCurrent()) return nullptr;
  Engine& e = Engine::Current();
  Camera* any = nullptr;
  for (Scene* s : {&e.CurrentScene(), &e.PersistentScene()})
    for (Camera* c : s->FindComponents<Camera>(false)) {
      if (!c->IsActive()) continue;
      if (c->IsMain()) return c;
      if (!any) any = c;
    }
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

Mat4 Camera::ProjectionMatrix() const {
  return glm::perspective(glm::radians(fieldOfView_), Aspect(), nearPlane_, farPlane_);
}

Vec3 Camera::WorldToScreen(Vec3 world) const {
  const Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = ProjectionMatrix() * view;
  const ScreenInfo& s = Screen::Info();
  const float w = clip.w != 0.0f ? clip.w : 1e-6f;
  const Vec3 ndc = Vec3(clip) / w;
  return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(s.width),
          (ndc.y * 0.5f + 0.5f) * static_cast<float>(s.height), -view.z};
}

}  // namespace fl
