#pragma once
// A camera component: vertical field of view, clip planes, and projection to the screen.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

class Camera : public Component {
 public:
  // Texture modes a camera can be asked to produce besides colour (flags, combined with |).
  enum DepthTextureMode : unsigned { kNone = 0, kDepth = 1, kDepthNormals = 2, kMotionVectors = 4 };

  Camera();
  ~Camera() override;

  // The main camera of the current scene: the first active camera marked main, else the
  // first active camera; nullptr when there is none.
  static Camera* Main();

  float FieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  float NearPlane() const { return nearPlane_; }
  float FarPlane() const { return farPlane_; }
  void SetClipPlanes(float nearPlane, float farPlane) {
    nearPlane_ = nearPlane;
    farPlane_ = farPlane;
  }
  bool IsMain() const { return isMain_; }
  void SetMain(bool main) { isMain_ = main; }
  unsigned DepthTextureModes() const { return depthTextureModes_; }
  void SetDepthTextureModes(unsigned modes) { depthTextureModes_ = modes; }
  Color BackgroundColor() const { return background_; }
  void SetBackgroundColor(Color c) { background_ = c; }

  // Width over height of the screen the camera draws to.
  float Aspect() const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
  // Screen pixels (origin bottom-left) and the distance in front of the camera in z. The
  // point is taken relative to the camera in double precision, so that it lands on the same
  // pixel however far from the world's zero the camera stands.
  Vec3 WorldToScreen(Vec3 world) const;

  // The point the scene is drawn relative to: the camera's own place, in double precision. A
  // fight far from the world's zero is drawn as precisely as one near it.
  glm::dvec3 DrawingOrigin() const;
  // The view matrix for positions given relative to `origin` (see DrawingOrigin).
  Mat4 ViewMatrixRelativeTo(const glm::dvec3& origin) const;

 private:
  float fieldOfView_ = 60.0f;
  float nearPlane_ = 0.3f;
  float farPlane_ = 1000.0f;
  bool isMain_ = true;
  unsigned depthTextureModes_ = kNone;
  Color background_{0.2f, 0.3f, 0.45f, 1.0f};
};

}  // namespace fl
