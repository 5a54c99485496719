#include "world/DepthTextureMode.h"

#include "platform/Camera.h"
#include "platform/SceneObject.h"

void DepthTextureMode::OnCreate() {
  fl::Camera* cam = Owner().GetComponent<fl::Camera>();
  if (!cam) return;
  cam->SetDepthTextureModes(cam->DepthTextureModes() | fl::Camera::kDepth | fl::Camera::kDepthNormals);
}
