/*
 * Keeps each object's placement relative to its parent and derives the world placement on demand.
 * There are two derived forms: a float matrix refreshed when dirty_ is set, and a double position
 * with a float linear part, checked against version_. Setters write the local values and then call
 * MarkDirty, which invalidates both forms for the whole subtree; getters rebuild them through the
 * parent chain. The local position is held in float and in double, and code that changes one must
 * change the other.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/Rotation.h"
#include "platform/core/Scene.h"

namespace fl {

// Descends even when this transform is already dirty: a child may have cached its precise position
// since, and only a new version number tells it that the cache is stale.
void Transform::MarkDirty() {
  dirty_ = true;
  ++version_;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  localPrecise_ = glm::dvec3(p);
  MarkDirty();
}
void Transform::SetLocalPrecisePosition(const glm::dvec3& p) {
  localPrecise_ = p;
  // The float copy may round: 16777217 stays exact in localPrecise_ but becomes 16777216 here.
  localPosition_ = Vec3(p);
  MarkDirty();
}
void Transform::SetLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}
Vec3 Transform::LocalEulerAngles() const { return EulerFromQuat(localRotation_); }
void Transform::SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

// The result refers to the cached matrix, so a call after a later move overwrites what an earlier
// caller still refers to.
const Mat4& Transform::LocalToWorld() const {
  if (dirty_) {
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    world_ = parent_ ? parent_->LocalToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

Mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

Vec3 Transform::Position() const { return Vec3(LocalToWorld()[3]); }

// Multiplies the local rotations up the chain instead of reading the world matrix, so scale cannot
// distort the result.
Quat Transform::Rotation() const {
  Quat q = localRotation_;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return glm::normalize(q);
}

// Multiplies axis by axis and ignores rotation. Under a parent scaled (2, 1, 1), a child turned 90
// degrees about z reports (2, 1, 1), though its own x axis is not stretched.
Vec3 Transform::LossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetPosition(Vec3 p) {
  SetLocalPosition(parent_ ? Vec3(parent_->WorldToLocal() * Vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(Quat q) { SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q); }

Vec3 Transform::EulerAngles() const { return EulerFromQuat(Rotation()); }
void Transform::SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }

// The same as SetRotation then SetPosition (the parent's placement does not change between
// them), with the children marked moved once: ragdolls set every bone this way every frame.
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  if (parent_) {
    localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * q);
    localPosition_ = Vec3(parent_->WorldToLocal() * Vec4(p, 1.0f));
  } else {
    localRotation_ = glm::normalize(q);
    localPosition_ = p;
  }
  localPrecise_ = glm::dvec3(localPosition_);
  MarkDirty();
}

Vec3 Transform::Forward() const { return glm::normalize(Rotation() * kForward); }
Vec3 Transform::Up() const { return glm::normalize(Rotation() * kUp); }
Vec3 Transform::Right() const { return glm::normalize(Rotation() * kRight); }

void Transform::LookAt(Vec3 target, Vec3 up) { SetRotation(LookRotation(target - Position(), up)); }
// Subtracts in double and narrows only the difference, so the direction stays accurate far from
// the origin.
void Transform::LookAtPrecise(const glm::dvec3& target, Vec3 up) {
  SetRotation(LookRotation(Vec3(target - PrecisePosition()), up));
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(LocalToWorld() * Vec4(local, 1.0f)); }
Vec3 Transform::InverseTransformPoint(Vec3 world) const { return Vec3(WorldToLocal() * Vec4(world, 1.0f)); }
Vec3 Transform::TransformDirection(Vec3 local) const { return Rotation() * local; }
Vec3 Transform::InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }

void Transform::UpdatePrecise() const {
  // A move of this transform or of one above it bumps the version, so a cache taken at the
  // current version is still right without looking up the chain.
  if (preciseValid_ && preciseVersion_ == version_) return;
  glm::mat3 local = glm::mat3_cast(localRotation_);
  // Scaling the columns gives rotation * scale, the same order as in LocalToWorld.
  for (int i = 0; i < 3; ++i) local[i] *= localScale_[i];
  if (parent_) {
    parent_->UpdatePrecise();
    // The parent must be up to date first, as its cached fields are read directly. Offsets add up
    // in double, while the linear part stays in float.
    precisePosition_ = parent_->precisePosition_ + glm::dmat3(parent_->preciseLinear_) * localPrecise_;
    preciseLinear_ = parent_->preciseLinear_ * local;
  } else {
    precisePosition_ = localPrecise_;
    preciseLinear_ = local;
  }
  preciseVersion_ = version_;
  preciseValid_ = true;
}

glm::dvec3 Transform::PrecisePosition() const {
  UpdatePrecise();
  return precisePosition_;
}

void Transform::SetPrecisePosition(const glm::dvec3& p) {
  if (!parent_) {
    SetLocalPrecisePosition(p);
    return;
  }
  parent_->UpdatePrecise();
  SetLocalPrecisePosition(glm::inverse(glm::dmat3(parent_->preciseLinear_)) *
                          (p - parent_->precisePosition_));
}

void Transform::SetPrecisePositionAndRotation(const glm::dvec3& p, Quat q) {
  SetRotation(q);
  SetPrecisePosition(p);
}

Mat4 Transform::LocalToWorldRelativeTo(const glm::dvec3& origin) const {
  UpdatePrecise();
  Mat4 m(preciseLinear_);
  // The subtraction comes before the narrowing: 100000000.25 relative to 100000000 gives 0.25,
  // while both round to the same float.
  m[3] = Vec4(Vec3(precisePosition_ - origin), 1.0f);
  return m;
}

// Changes only the links. The caller still has to call MarkDirty and OnParentChanged, as SetParent
// does.
void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

// A transform counts as a child of itself, so SetParent also refuses to make it its own parent.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

bool Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return true;
  // A parent from inside this subtree would close a loop, and the walks up and down the tree would
  // never end.
  if (parent && parent->IsChildOf(*this)) return false;
  if (parent && &parent->Owner().GetScene() != &owner_->GetScene()) return false;
  // The world placement must be read before the links change, because all three getters follow
  // parent_.
  const glm::dvec3 worldPos = PrecisePosition();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Without keepWorld the local values stay as they are, so the object moves to the same offset
  // under its new parent.
  if (keepWorld) {
    if (parent_) {
      parent_->UpdatePrecise();
      localPrecise_ =
          glm::inverse(glm::dmat3(parent_->preciseLinear_)) * (worldPos - parent_->precisePosition_);
      localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * worldRot);
      const Vec3 ps = parent_->LossyScale();
      // World scale 3 under a parent scale of 2 gives 1.5; an axis on which the parent has scale 0
      // gets 0 instead of a division by zero.
      localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                         ps.z != 0 ? worldScale.z / ps.z : 0.0f);
    } else {
      localPrecise_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  localPosition_ = Vec3(localPrecise_);
  MarkDirty();
  owner_->OnParentChanged();
  return true;
}

int Transform::SiblingIndex() const {
  if (!parent_) return owner_->GetScene().RootIndexOf(*owner_);
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) {
    owner_->GetScene().SetRootIndex(*owner_, index);
    return;
  }
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts positions after the removal, and the size itself means last: moving a to 5 in
  // a, b, c clamps to 2 and gives b, c, a.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

Transform* Transform::FindChild(std::string_view name) const {
  for (Transform* c : children_)
    if (c->Owner().Name() == name) return c;
  return nullptr;
}

// Depth first: a match deep under the first child is returned before a match on the second child
// itself.
Transform* Transform::FindDescendant(std::string_view name) const {
  for (Transform* c : children_) {
    if (c->Owner().Name() == name) return c;
    if (Transform* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

// Returns this transform itself when it has no parent.
Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

}  // namespace fl
