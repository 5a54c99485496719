#pragma once
// Triangle mesh data: positions, normals, optional colours, indices.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace fl {

class Mesh {
 public:
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Color> colors;  // empty, or one per vertex
  std::vector<std::uint32_t> indices;
  // Bumped by whoever edits the data, so a renderer can re-upload it.
  unsigned version = 0;
};

}  // namespace fl
