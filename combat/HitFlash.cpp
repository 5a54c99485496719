#include "combat/HitFlash.h"

#include <glm/geometric.hpp>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Shape.h"

void HitFlash::Flash(const std::vector<fl::SceneObject*>& bones, const glm::dvec3& worldPoint) {
  Restore();
  fl::SceneObject* nearest = nullptr;
  double best = 0.0;
  // The first entry is the skeleton's root, not a body part.
  for (size_t i = 1; i < bones.size(); ++i) {
    if (!bones[i]) continue;
    const double d = glm::length(bones[i]->GetTransform().PrecisePosition() - worldPoint);
    if (!nearest || d < best) {
      nearest = bones[i];
      best = d;
    }
  }
  if (!nearest) return;
  for (const fl::Transform* c : nearest->GetTransform().Children())
    if (fl::Shape* shape = c->Owner().GetComponent<fl::Shape>()) {
      lit_.push_back({shape, shape->material.emissive});
      shape->material.emissive = shape->material.emissive + kGlow;
    }
  // The frame of the hit is drawn lit; the flash ends after kFrames drawn frames.
  left_ = lit_.empty() ? 0 : kFrames;
}

void HitFlash::OnUpdate() {
  if (left_ > 0 && --left_ == 0) Restore();
}

void HitFlash::OnDisable() { Restore(); }

void HitFlash::Restore() {
  for (const Lit& l : lit_) l.shape->material.emissive = l.emissive;
  lit_.clear();
  left_ = 0;
}
