// The primitive meshes: closed, outward-wound, inside the unit box, shared by proportions.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/Shape.h"

namespace fl {
namespace {

struct MeshCase {
  std::string name;
  Shape::Primitive primitive;
  Vec3 size;
  float cornerRadius;
  bool flat;  // lies in y = 0
};

class PrimitiveMeshesShape : public ::testing::TestWithParam<MeshCase> {};

TEST_P(PrimitiveMeshesShape, FitsTheUnitBoxWithOutwardFacesAndUnitNormals) {
  const MeshCase& c = GetParam();
  const auto mesh = PrimitiveMeshes::Get(c.primitive, c.size, c.cornerRadius);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
  ASSERT_FALSE(mesh->indices.empty());
  ASSERT_EQ(mesh->indices.size() % 3, 0u);

  Vec3 lo(1e9f), hi(-1e9f);
  for (size_t i = 0; i < mesh->positions.size(); ++i) {
    lo = glm::min(lo, mesh->positions[i]);
    hi = glm::max(hi, mesh->positions[i]);
    EXPECT_NEAR(glm::length(mesh->normals[i]), 1.0f, 1e-4f) << "vertex " << i;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const bool flatAxis = c.flat && axis == 1;
    EXPECT_NEAR(lo[axis], flatAxis ? 0.0f : -0.5f, 1e-4f) << "axis " << axis;
    EXPECT_NEAR(hi[axis], flatAxis ? 0.0f : 0.5f, 1e-4f) << "axis " << axis;
  }

  // Each triangle winds counter-clockwise seen from the side its normals point to, so back
  // face culling keeps the outside. Zero-area triangles at poles and apexes are skipped.
  int wrong = 0, checked = 0;
  for (size_t t = 0; t < mesh->indices.size(); t += 3) {
    const std::uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], d = mesh->indices[t + 2];
    ASSERT_LT(std::max({a, b, d}), mesh->positions.size());
    const Vec3 face =
        glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[d] - mesh->positions[a]);
    if (glm::length(face) < 1e-7f) continue;
    ++checked;
    const Vec3 normals = mesh->normals[a] + mesh->normals[b] + mesh->normals[d];
    if (glm::dot(face, normals) <= 0.0f) ++wrong;
  }
  EXPECT_GT(checked, 0);
  EXPECT_EQ(wrong, 0) << "of " << checked << " triangles";
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, PrimitiveMeshesShape,
    ::testing::Values(
        MeshCase{"Box", Shape::Primitive::Box, Vec3(1.0f), 0.0f, false},
        MeshCase{"RoundedBox", Shape::Primitive::RoundedBox, Vec3(0.4f, 0.3f, 0.22f), 0.08f, false},
        MeshCase{"RoundedBoxFullyRound", Shape::Primitive::RoundedBox, Vec3(1.0f), 5.0f, false},
        MeshCase{"Sphere", Shape::Primitive::Sphere, Vec3(1.0f), 0.0f, false},
        MeshCase{"Capsule", Shape::Primitive::Capsule, Vec3(0.1f, 0.28f, 0.1f), 0.0f, false},
        MeshCase{"CapsuleShorterThanWide", Shape::Primitive::Capsule, Vec3(1.0f, 0.5f, 1.0f), 0.0f, false},
        MeshCase{"Cylinder", Shape::Primitive::Cylinder, Vec3(1.0f), 0.0f, false},
        MeshCase{"Cone", Shape::Primitive::Cone, Vec3(1.0f), 0.0f, false},
        MeshCase{"Plane", Shape::Primitive::Plane, Vec3(10.0f, 1.0f, 10.0f), 0.0f, true}),
    [](const auto& info) { return info.param.name; });

TEST(PrimitiveMeshes, ShapesOfTheSameProportionsShareOneMesh) {
  using P = Shape::Primitive;
  // Scale alone does not matter for a rounded box or a capsule; proportions do.
  EXPECT_EQ(PrimitiveMeshes::Get(P::RoundedBox, {0.4f, 0.2f, 0.2f}, 0.05f),
            PrimitiveMeshes::Get(P::RoundedBox, {0.8f, 0.4f, 0.4f}, 0.1f));
  EXPECT_NE(PrimitiveMeshes::KeyFor(P::RoundedBox, {0.4f, 0.2f, 0.2f}, 0.05f),
            PrimitiveMeshes::KeyFor(P::RoundedBox, {0.4f, 0.2f, 0.2f}, 0.09f));
  EXPECT_EQ(PrimitiveMeshes::Get(P::Capsule, {0.1f, 0.3f, 0.1f}),
            PrimitiveMeshes::Get(P::Capsule, {0.2f, 0.6f, 0.2f}));
  EXPECT_NE(PrimitiveMeshes::KeyFor(P::Capsule, {0.1f, 0.3f, 0.1f}, 0.0f),
            PrimitiveMeshes::KeyFor(P::Capsule, {0.1f, 0.5f, 0.1f}, 0.0f));
  // For the others any size is the same unit mesh.
  EXPECT_EQ(PrimitiveMeshes::Get(P::Sphere, {1, 1, 1}), PrimitiveMeshes::Get(P::Sphere, {3, 2, 1}));
  // A rounded box without rounding is the box; a custom shape has no primitive mesh.
  EXPECT_EQ(PrimitiveMeshes::Get(P::RoundedBox, {1, 1, 1}, 0.0f), PrimitiveMeshes::Get(P::Box));
  EXPECT_EQ(PrimitiveMeshes::Get(P::Custom), nullptr);
}

TEST(PrimitiveMeshes, RoundedBoxScaledToItsSizeHasRoundEdgesAndFlatFaces) {
  const Vec3 size(2.0f, 1.0f, 1.0f);
  const float radius = 0.25f;
  const Mesh mesh = PrimitiveMeshes::MakeRoundedBox(size, radius);
  int onFlatTop = 0;
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const Vec3 p = mesh.positions[i] * size;
    // Every point is `radius` away from the inner box, the rounded box's defining property.
    const Vec3 inner = 0.5f * size - Vec3(radius);
    EXPECT_NEAR(glm::length(p - glm::clamp(p, -inner, inner)), radius, 1e-4f);
    // Normals given for the unit mesh become the true ones through the inverse transpose.
    const Vec3 trueNormal = glm::normalize(mesh.normals[i] / size);
    EXPECT_NEAR(glm::dot(trueNormal, glm::normalize(p - glm::clamp(p, -inner, inner))), 1.0f, 1e-3f);
    if (std::abs(p.y - 0.5f) < 1e-5f) {
      ++onFlatTop;
      EXPECT_NEAR(trueNormal.y, 1.0f, 1e-4f);
    }
  }
  EXPECT_GT(onFlatTop, 0);
}

}  // namespace
}  // namespace fl

TEST(PrimitiveName, OneSpellingAndNothingElse) {
  struct Case {
    const char* name;
    std::optional<fl::Shape::Primitive> expected;
  };
  const Case cases[] = {
      {"Box", fl::Shape::Primitive::Box},
      {"RoundedBox", fl::Shape::Primitive::RoundedBox},
      {"Plane", fl::Shape::Primitive::Plane},
      {"box", std::nullopt},
      {"roundedBox", std::nullopt},
      {"roundedbox", std::nullopt},
      {"BOX", std::nullopt},
      {"Boxes", std::nullopt},
      {"Custom", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fl::PrimitiveFromName(c.name), c.expected) << '"' << c.name << '"';
}
