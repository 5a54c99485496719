/*
 * Adds two texture flags to the camera on the same object, once, when the component is created.
 */
#include "world/DepthTextureMode.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"

void DepthTextureMode::OnCreate() {
  fl::Camera* cam = Owner().GetComponent<fl::Camera>();
  if (!cam) return;
  cam->SetDepthTextureModes(cam->DepthTextureModes() | fl::Camera::kDepth | fl::Camera::kDepthNormals);
}
