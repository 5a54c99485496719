#pragma once
// Marks an arena piece and carries its points: where it starts, its middle, where the next
// piece joins, and where enemies may stand on it.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Transform;
}

class EnvironmentScript : public fl::Component {
 public:
  // Children of the piece; startP is carried for the authors, nothing reads it.
  fl::Transform* startP = nullptr;
  fl::Transform* midP = nullptr;
  fl::Transform* endP = nullptr;
  // Points on the piece where enemies stand in the video-map mode, in order.
  std::vector<fl::Transform*> enemySpawnPoints;

  // The direction in which the next piece continues: endP minus midP, in world space
  // (zero when a point is missing).
  fl::Vec3 FindDir() const;
};
