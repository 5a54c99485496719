#pragma once
// Placement of a scene object: local position, rotation and scale under an optional parent.
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace fl {

class SceneObject;

// Every scene object owns exactly one transform. World values are derived from the
// parent chain and cached until something above or at this transform changes.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& Owner() const { return *owner_; }

  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  // The local position as kept, in double: exact where the float LocalPosition() rounds.
  glm::dvec3 LocalPrecisePosition() const { return localPrecise_; }
  void SetLocalPrecisePosition(const glm::dvec3& p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  // Euler angles in degrees (pitch x, yaw y, roll z; roll applied first, then pitch, then yaw).
  Vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(Vec3 degrees);

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 LossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  Vec3 EulerAngles() const;
  void SetEulerAngles(Vec3 degrees);
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 Forward() const;
  Vec3 Up() const;
  Vec3 Right() const;
  // Turns the transform so that its forward points at `target` with up near `up`.
  void LookAt(Vec3 target, Vec3 up = kUp);
  // The same for a target given in double, the direction formed in double.
  void LookAtPrecise(const glm::dvec3& target, Vec3 up = kUp);
  // Moves by a world offset, summed in double, so that small steps add up far from zero too.
  void Translate(Vec3 worldOffset) { SetPrecisePosition(PrecisePosition() + glm::dvec3(worldOffset)); }

  const Mat4& LocalToWorld() const;
  Mat4 WorldToLocal() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const;
  Vec3 InverseTransformDirection(Vec3 world) const;

  // The world position composed down the parent chain in double precision: exact to well under
  // a millimetre however far from the world's zero, where the float Position() rounds.
  glm::dvec3 PrecisePosition() const;
  // Puts the transform at a world position given in double; the local position under the
  // parent is worked out in double too, so the place is kept to well under a millimetre.
  void SetPrecisePosition(const glm::dvec3& p);
  void SetPrecisePositionAndRotation(const glm::dvec3& p, Quat q);
  // LocalToWorld with its translation taken relative to `origin`, the difference formed in
  // double precision, for drawing far from the world's zero.
  Mat4 LocalToWorldRelativeTo(const glm::dvec3& origin) const;

  Transform* Parent() const { return parent_; }
  // Re-parents this transform (nullptr = scene root). With keepWorld the world placement
  // stays as it was; otherwise the local values are kept. Cycles are refused.
  bool SetParent(Transform* parent, bool keepWorld = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* Child(int i) const { return children_[static_cast<size_t>(i)]; }
  const std::vector<Transform*>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // The first direct child with that name, or nullptr.
  Transform* FindChild(std::string_view name) const;
  // The first descendant (depth first) with that name, or nullptr.
  Transform* FindDescendant(std::string_view name) const;
  bool IsChildOf(const Transform& other) const;  // true for itself too
  Transform& Root();

  // Bumped whenever this transform or one above it moves; lets caches notice change.
  unsigned Version() const { return version_; }

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Engine;
  void MarkDirty();
  void DetachFromParent();
  // Brings the double-precision placement up to date with this transform's version.
  void UpdatePrecise() const;

  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  // The local position: the double one kept, and the float one rounded from it for the float
  // matrices (a float setter sets both to the same value).
  Vec3 localPosition_{0.0f};
  glm::dvec3 localPrecise_{0.0};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = true;
  unsigned version_ = 0;
  // The world placement with the position kept in double: rotation and scale, then position.
  mutable glm::mat3 preciseLinear_{1.0f};
  mutable glm::dvec3 precisePosition_{0.0};
  mutable unsigned preciseVersion_ = 0;
  mutable bool preciseValid_ = false;
};

}  // namespace fl
