#include "platform/render/PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace fl {

namespace {

constexpr float kPi = 3.14159265358979f;
// How finely curved surfaces are cut. The software rasteriser spends most of a frame on
// vertices, so these stay as low as reads smooth at each level.
struct Tessellation {
  int roundSegments;  // around the axis of spheres, capsules, cylinders, cones
  int sphereRings;    // pole to pole
  int capRings;       // per capsule end
  int cornerSteps;    // per 45 degrees of a rounded edge
};
constexpr Tessellation kFull{20, 12, 4, 2};
constexpr Tessellation kReduced{10, 6, 2, 1};
constexpr Tessellation kFine{48, 24, 8, 4};

const Tessellation& Cut(PrimitiveMeshes::Detail detail) {
  switch (detail) {
    case PrimitiveMeshes::Detail::Reduced:
      return kReduced;
    case PrimitiveMeshes::Detail::Fine:
      return kFine;
    default:
      return kFull;
  }
}
// Proportions are rounded to these steps before a mesh is made for them.
constexpr float kProportionSteps = 64.0f;
constexpr float kRadiusSteps = 128.0f;
constexpr float kCapsuleSteps = 16.0f;
constexpr float kCapsuleMaxRatio = 64.0f;

void AddVertex(Mesh& m, Vec3 p, Vec3 n) {
  m.positions.push_back(p);
  m.normals.push_back(n);
}

void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Scales a mesh made at `extent` into the unit box, keeping its normals true (see header).
void IntoUnitBox(Mesh& m, Vec3 extent) {
  for (Vec3& p : m.positions) p /= extent;
  for (Vec3& n : m.normals) n = glm::normalize(n * extent);
}

// The flat face of a box whose outward normal is `n`, spanned by u and v with u x v = n.
struct Face {
  Vec3 n, u, v;
};
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

void AddFlatFace(Mesh& m, const Face& f, float offset) {
  const auto base = static_cast<std::uint32_t>(m.positions.size());
  const Vec3 c = f.n * offset;
  AddVertex(m, c - 0.5f * f.u - 0.5f * f.v, f.n);
  AddVertex(m, c + 0.5f * f.u - 0.5f * f.v, f.n);
  AddVertex(m, c + 0.5f * f.u + 0.5f * f.v, f.n);
  AddVertex(m, c - 0.5f * f.u + 0.5f * f.v, f.n);
  AddQuad(m, base, base + 1, base + 2, base + 3);
}

// A profile point of a surface turned around the y axis: radius, height and the normal's
// outward and upward parts.
struct ProfilePoint {
  float radius, y, normalOut, normalUp;
};

// Rings of the profile (bottom to top) around y, joined into quads facing outwards.
void AddRevolved(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
  const auto base = static_cast<std::uint32_t>(m.positions.size());
  const auto ring = static_cast<std::uint32_t>(segments + 1);  // the seam vertex is repeated
  for (const ProfilePoint& p : profile)
    for (int j = 0; j <= segments; ++j) {
      const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      const float s = std::sin(a), c = std::cos(a);
      AddVertex(m, {p.radius * s, p.y, p.radius * c},
                glm::normalize(Vec3(p.normalOut * s, p.normalUp, p.normalOut * c)));
    }
  for (std::uint32_t i = 0; i + 1 < profile.size(); ++i)
    for (std::uint32_t j = 0; j + 1 < ring; ++j) {
      const std::uint32_t a = base + i * ring + j;
      AddQuad(m, a, a + 1, a + ring + 1, a + ring);
    }
}

// A flat disc at height y facing up (up = true) or down.
void AddDisc(Mesh& m, float y, float radius, bool up, int segments) {
  const auto centre = static_cast<std::uint32_t>(m.positions.size());
  const Vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
  AddVertex(m, {0.0f, y, 0.0f}, n);
  for (int j = 0; j <= segments; ++j) {
    const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
    AddVertex(m, {radius * std::sin(a), y, radius * std::cos(a)}, n);
  }
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
    const std::uint32_t a = centre + 1 + j;
    if (up)
      m.indices.insert(m.indices.end(), {centre, a, a + 1});
    else
      m.indices.insert(m.indices.end(), {centre, a + 1, a});
  }
}

// Quarter-circle profile points of a hemisphere of `radius` centred at height `centre`,
// from the equator to the pole (upper) or from the pole to the equator (lower).
void AddHemisphereProfile(std::vector<ProfilePoint>& out, float radius, float centre, bool upper, int rings) {
  for (int i = 0; i <= rings; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rings);
    const float phi = upper ? t * 0.5f * kPi : (t - 1.0f) * 0.5f * kPi;
    const float c = std::cos(phi), s = std::sin(phi);
    out.push_back({radius * c, centre + radius * s, c, s});
  }
}

struct Cache {
  std::mutex mutex;
  std::unordered_map<PrimitiveMeshes::Key, std::shared_ptr<const Mesh>> meshes;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Rounded proportions of a rounded box: extents over the largest, radius over the largest.
void RoundedBoxProportions(Vec3 size, float cornerRadius, int q[4]) {
  const Vec3 s = glm::max(glm::abs(size), Vec3(1e-6f));
  const float largest = std::max({s.x, s.y, s.z});
  for (int i = 0; i < 3; ++i)
    q[i] = std::clamp(static_cast<int>(std::lround(s[i] / largest * kProportionSteps)), 1,
                      static_cast<int>(kProportionSteps));
  const float smallest = static_cast<float>(std::min({q[0], q[1], q[2]})) / kProportionSteps;
  const float r = std::clamp(cornerRadius / largest, 0.0f, 0.5f * smallest);
  q[3] = static_cast<int>(std::lround(r * kRadiusSteps));
}

int CapsuleRatio(Vec3 size) {
  const float diameter = std::max(std::abs(size.x), 1e-6f);
  const float ratio = std::clamp(std::abs(size.y) / diameter, 1.0f, kCapsuleMaxRatio);
  return static_cast<int>(std::lround(ratio * kCapsuleSteps));
}

}  // namespace

PrimitiveMeshes::Key PrimitiveMeshes::KeyFor(Shape::Primitive primitive, Vec3 size, float cornerRadius,
                                             Detail detail) {
  // Flat shapes have one level of detail.
  const bool curved = primitive != Shape::Primitive::Box && primitive != Shape::Primitive::Plane;
  const auto kind = static_cast<Key>(primitive) + 1 + (curved ? static_cast<Key>(detail) << 5 : Key{0});
  switch (primitive) {
    case Shape::Primitive::Custom:
      return 0;
    case Shape::Primitive::RoundedBox: {
      int q[4];
      RoundedBoxProportions(size, cornerRadius, q);
      if (q[3] == 0) return KeyFor(Shape::Primitive::Box, size, 0.0f);
      return kind | static_cast<Key>(q[0]) << 8 | static_cast<Key>(q[1]) << 16 |
             static_cast<Key>(q[2]) << 24 | static_cast<Key>(q[3]) << 32;
    }
    case Shape::Primitive::Capsule:
      return kind | static_cast<Key>(CapsuleRatio(size)) << 8;
    default:
      return kind;
  }
}

std::shared_ptr<const Mesh> PrimitiveMeshes::Get(Shape::Primitive primitive, Vec3 size, float cornerRadius,
                                                 Detail detail) {
  const Key key = KeyFor(primitive, size, cornerRadius, detail);
  if (key == 0) return nullptr;
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (auto it = cache.meshes.find(key); it != cache.meshes.end()) return it->second;
  Mesh mesh;
  switch (static_cast<Shape::Primitive>((key & 0x1f) - 1)) {
    case Shape::Primitive::Box:
      mesh = MakeBox();
      break;
    case Shape::Primitive::RoundedBox: {
      int q[4];
      RoundedBoxProportions(size, cornerRadius, q);
      if (q[3] == 0) {
        mesh = MakeBox();
        break;
      }
      mesh = MakeRoundedBox(Vec3(q[0], q[1], q[2]) / kProportionSteps,
                            static_cast<float>(q[3]) / kRadiusSteps, detail);
      break;
    }
    case Shape::Primitive::Sphere:
      mesh = MakeSphere(detail);
      break;
    case Shape::Primitive::Capsule:
      mesh = MakeCapsule(static_cast<float>(CapsuleRatio(size)) / kCapsuleSteps, detail);
      break;
    case Shape::Primitive::Cylinder:
      mesh = MakeCylinder(detail);
      break;
    case Shape::Primitive::Cone:
      mesh = MakeCone(detail);
      break;
    case Shape::Primitive::Plane:
      mesh = MakePlane();
      break;
    case Shape::Primitive::Custom:
      return nullptr;
  }
  auto shared = std::make_shared<const Mesh>(std::move(mesh));
  cache.meshes.emplace(key, shared);
  return shared;
}

int PrimitiveMeshes::CachedCount() {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return static_cast<int>(cache.meshes.size());
}

Mesh PrimitiveMeshes::MakeBox() {
  Mesh m;
  for (const Face& f : kFaces) AddFlatFace(m, f, 0.5f);
  return m;
}

Mesh PrimitiveMeshes::MakeRoundedBox(Vec3 size, float cornerRadius, Detail detail) {
  const int steps = Cut(detail).cornerSteps;
  const Vec3 extent = glm::max(glm::abs(size), Vec3(1e-6f));
  const Vec3 half = 0.5f * extent;
  const float radius = std::clamp(cornerRadius, 0.0f, std::min({half.x, half.y, half.z}));
  if (radius <= 1e-6f) return MakeBox();
  const Vec3 inner = half - Vec3(radius);

  // Grid coordinates along one axis of a face: the rounded band split by equal angles, then
  // the flat middle in one span.
  auto coordinates = [&](float innerHalf) {
    std::vector<float> c;
    for (int k = steps; k >= 1; --k)
      c.push_back(-innerHalf -
                  radius * std::tan(0.25f * kPi * static_cast<float>(k) / static_cast<float>(steps)));
    c.push_back(-innerHalf);
    c.push_back(innerHalf);
    for (int k = 1; k <= steps; ++k)
      c.push_back(innerHalf +
                  radius * std::tan(0.25f * kPi * static_cast<float>(k) / static_cast<float>(steps)));
    return c;
  };

  Mesh m;
  for (const Face& f : kFaces) {
    const float depth = glm::dot(glm::abs(f.n), half);
    const std::vector<float> us = coordinates(glm::dot(glm::abs(f.u), inner));
    const std::vector<float> vs = coordinates(glm::dot(glm::abs(f.v), inner));
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (float b : vs)
      for (float a : us) {
        const Vec3 p = f.n * depth + f.u * a + f.v * b;
        const Vec3 q = glm::clamp(p, -inner, inner);
        const Vec3 n = glm::normalize(p - q);
        AddVertex(m, q + n * radius, n);
      }
    const auto row = static_cast<std::uint32_t>(us.size());
    for (std::uint32_t j = 0; j + 1 < vs.size(); ++j)
      for (std::uint32_t i = 0; i + 1 < row; ++i) {
        const std::uint32_t a = base + j * row + i;
        AddQuad(m, a, a + 1, a + row + 1, a + row);
      }
  }
  IntoUnitBox(m, extent);
  return m;
}

Mesh PrimitiveMeshes::MakeSphere(Detail detail) {
  const Tessellation& cut = Cut(detail);
  Mesh m;
  std::vector<ProfilePoint> profile;
  AddHemisphereProfile(profile, 0.5f, 0.0f, false, cut.sphereRings / 2);
  profile.pop_back();  // the equator is the first point of the upper half too
  AddHemisphereProfile(profile, 0.5f, 0.0f, true, cut.sphereRings / 2);
  AddRevolved(m, profile, cut.roundSegments);
  return m;
}

Mesh PrimitiveMeshes::MakeCapsule(float heightOverDiameter, Detail detail) {
  const Tessellation& cut = Cut(detail);
  const float height = std::max(heightOverDiameter, 1.0f);  // diameter 1
  const float centre = 0.5f * height - 0.5f;
  Mesh m;
  std::vector<ProfilePoint> profile;
  AddHemisphereProfile(profile, 0.5f, -centre, false, cut.capRings);
  AddHemisphereProfile(profile, 0.5f, centre, true, cut.capRings);
  AddRevolved(m, profile, cut.roundSegments);
  IntoUnitBox(m, Vec3(1.0f, height, 1.0f));
  return m;
}

Mesh PrimitiveMeshes::MakeCylinder(Detail detail) {
  const int segments = Cut(detail).roundSegments;
  Mesh m;
  AddRevolved(m, {{0.5f, -0.5f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.0f, 0.0f}}, segments);
  AddDisc(m, 0.5f, 0.5f, true, segments);
  AddDisc(m, -0.5f, 0.5f, false, segments);
  return m;
}

Mesh PrimitiveMeshes::MakeCone(Detail detail) {
  const int segments = Cut(detail).roundSegments;
  Mesh m;
  // Height 1 over radius 0.5: the side leans back by atan(0.5), its normal tilts up as much.
  const float out = 1.0f, up = 0.5f;
  AddRevolved(m, {{0.5f, -0.5f, out, up}, {0.0f, 0.5f, out, up}}, segments);
  AddDisc(m, -0.5f, 0.5f, false, segments);
  return m;
}

Mesh PrimitiveMeshes::MakePlane() {
  Mesh m;
  AddFlatFace(m, kFaces[2], 0.0f);
  return m;
}

}  // namespace fl
