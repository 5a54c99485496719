#pragma once
// Triangle meshes for the shape primitives, made once and shared.
#include <cstdint>
#include <memory>

#include "platform/core/Math.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shape.h"

namespace fl {

// Every mesh fits the unit box [-0.5, 0.5]^3 (the plane lies in y = 0) and is drawn scaled
// by the shape's size, so one mesh serves every shape of the same proportions. Faces wind
// counter-clockwise seen from outside; normals are smooth on curved surfaces and per face
// on flat ones, given for the unit-box geometry (so a renderer transforming normals with
// the inverse transpose of the model matrix gets the true normals of the sized shape).
// Box, sphere, cylinder, cone and plane look the same at any size; a rounded box depends
// on its proportions and corner radius, a capsule on its height over its diameter, so those
// are made per rounded set of proportions. Curved meshes come in three levels of detail:
// reduced for shapes small on screen, full for most, fine for the few that fill much of it.
class PrimitiveMeshes {
 public:
  // Identifies one cached mesh: the primitive, its rounded proportions and its detail.
  using Key = std::uint64_t;
  enum class Detail { Full, Reduced, Fine };

  // The key of the mesh for a primitive drawn at `size` with `cornerRadius` (rounded box).
  // Custom has no primitive mesh; its key is 0.
  static Key KeyFor(Shape::Primitive primitive, Vec3 size, float cornerRadius, Detail detail = Detail::Full);
  // The shared unit mesh for a primitive at those proportions; nullptr for Custom.
  // Made on first use, then reused.
  static std::shared_ptr<const Mesh> Get(Shape::Primitive primitive, Vec3 size = Vec3(1.0f),
                                         float cornerRadius = 0.1f, Detail detail = Detail::Full);
  // Distinct meshes made so far.
  static int CachedCount();

  // The makers behind Get.
  static Mesh MakeBox();
  // A box of extents `size` with edges rounded by `cornerRadius` (same units, at most half
  // the smallest extent), scaled into the unit box.
  static Mesh MakeRoundedBox(Vec3 size, float cornerRadius, Detail detail = Detail::Full);
  static Mesh MakeSphere(Detail detail = Detail::Full);
  // A capsule `heightOverDiameter` times as tall as it is wide (below 1: a sphere),
  // scaled into the unit box.
  static Mesh MakeCapsule(float heightOverDiameter, Detail detail = Detail::Full);
  static Mesh MakeCylinder(Detail detail = Detail::Full);
  static Mesh MakeCone(Detail detail = Detail::Full);
  static Mesh MakePlane();
};

}  // namespace fl
