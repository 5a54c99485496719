#include "platform/physics/PhysicalRagdollSolver.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "platform/anim/HumanBone.h"
#include "platform/anim/MuscleProfile.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Shape.h"

namespace fl {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kMinMass = 0.3f;
constexpr float kMaxTargetSpin = 40.0f;  // radians per second taken from the animation
constexpr int kShapesPerSegment = 2;     // the largest parts of a segment make its shape

struct Placement {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f};
};

// World placement minus `origin`, summed in double precision down the parent chain, so a
// character a million units out is placed as exactly as one at the origin.
Placement RelativeTo(const Transform& t, Vec3 origin) {
  const Transform* chain[64];
  int n = 0;
  for (const Transform* c = &t; c && n < 64; c = c->Parent()) chain[n++] = c;
  const Transform& top = *chain[n - 1];
  glm::dvec3 p = top.PrecisePosition() - glm::dvec3(origin);
  glm::dquat q = glm::dquat(top.Parent() ? top.Rotation() : top.LocalRotation());
  glm::dvec3 s = glm::dvec3(top.Parent() ? top.LossyScale() : top.LocalScale());
  for (int i = n - 2; i >= 0; --i) {
    p += q * (s * chain[i]->LocalPrecisePosition());
    q = q * glm::dquat(chain[i]->LocalRotation());
    s *= glm::dvec3(chain[i]->LocalScale());
  }
  return {Vec3(p), glm::normalize(Quat(q)), Vec3(s)};
}

// The placement of `t` from its parent's, both relative to the same origin: near the origin
// single precision keeps the millimetre.
Placement Below(const Placement& parent, const Transform& t) {
  return {parent.position + parent.rotation * (parent.scale * t.LocalPosition()),
          glm::normalize(parent.rotation * t.LocalRotation()), parent.scale * t.LocalScale()};
}

btVector3 Bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion Bt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Vec3 Fl(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
Quat Fl(const btQuaternion& q) { return glm::normalize(Quat(q.w(), q.x(), q.y(), q.z())); }

// The rotation as axis times angle (radians), the short way round.
Vec3 RotationVector(Quat q) {
  if (q.w < 0.0f) q = -q;
  const Vec3 v(q.x, q.y, q.z);
  const float s = glm::length(v);
  if (s < 1e-6f) return 2.0f * v;
  return v * (2.0f * std::atan2(s, q.w) / s);
}

float Volume(Shape::Primitive kind, Vec3 size) {
  switch (kind) {
    case Shape::Primitive::Sphere:
      return kPi / 6.0f * size.x * size.x * size.x;
    case Shape::Primitive::Capsule: {
      const float r = 0.5f * size.x;
      return kPi * r * r * std::max(size.y - 2.0f * r, 0.0f) + 4.0f / 3.0f * kPi * r * r * r;
    }
    case Shape::Primitive::Cylinder:
      return kPi * 0.25f * size.x * size.x * size.y;
    case Shape::Primitive::Cone:
      return kPi / 12.0f * size.x * size.x * size.y;
    case Shape::Primitive::Plane:
      return size.x * size.z * 0.01f;
    default:
      return size.x * size.y * size.z;
  }
}

// A segment's shape is one convex hull of spheres in the bone's frame: a rigid body of a single
// convex shape costs the collision a fraction of a compound, and the body keeps its frame on
// the bone. Each part adds the spheres that round it off.
struct Spheres {
  static constexpr int kMax = 8;
  btVector3 centres[kMax];
  btScalar radii[kMax];
  int count = 0;
  void Add(Vec3 centre, float radius) {
    if (count == kMax) return;
    centres[count] = btVector3(centre.x, centre.y, centre.z);
    radii[count] = std::max(radius, 0.005f);
    ++count;
  }
};

// One sphere, or two at the ends of a span.
int SpheresAlong(float span, float radius) {
  if (span <= 0.0f) return 1;
  return std::min(2, 1 + static_cast<int>(std::ceil(span / std::max(radius, 1e-3f))));
}

void AddPart(Spheres& out, Shape::Primitive kind, Vec3 size, Vec3 at, Quat turn) {
  auto along = [&](Vec3 axis, float radius, float span) {
    const int n = SpheresAlong(span, radius);
    for (int i = 0; i < n; ++i) {
      const float t = n == 1 ? 0.0f : (static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f) * span;
      out.Add(at + turn * (axis * t), radius);
    }
  };
  switch (kind) {
    case Shape::Primitive::Sphere:
      out.Add(at, 0.5f * size.x);
      return;
    case Shape::Primitive::Capsule:
    case Shape::Primitive::Cylinder:
    case Shape::Primitive::Cone: {
      const float r = 0.5f * size.x;
      along(Vec3(0.0f, 1.0f, 0.0f), r, std::max(size.y - 2.0f * r, 0.0f));
      return;
    }
    default: {
      // A box: spheres of half its thinnest side over the other two.
      int axes[3] = {0, 1, 2};
      std::sort(axes, axes + 3, [&](int a, int b) { return size[a] > size[b]; });
      const float r = 0.5f * std::max(size[axes[2]], 0.01f);
      const float spanA = std::max(size[axes[0]] - 2.0f * r, 0.0f),
                  spanB = std::max(size[axes[1]] - 2.0f * r, 0.0f);
      const int na = SpheresAlong(spanA, r), nb = SpheresAlong(spanB, r);
      for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
          Vec3 local(0.0f);
          local[axes[0]] =
              na == 1 ? 0.0f : (static_cast<float>(i) / static_cast<float>(na - 1) - 0.5f) * spanA;
          local[axes[1]] =
              nb == 1 ? 0.0f : (static_cast<float>(j) / static_cast<float>(nb - 1) - 0.5f) * spanB;
          out.Add(at + turn * local, r);
        }
      return;
    }
  }
}

// How far each joint bends from its rest pose: swing about the two cross axes, twist along
// the bone (radians).
struct Limits {
  float swing1, swing2, twist;
};

Limits LimitsOf(std::optional<HumanBone> bone) {
  if (!bone) return {1.0f, 1.0f, 0.6f};
  switch (*bone) {
    case HumanBone::Spine:
    case HumanBone::Chest:
      return {0.7f, 0.7f, 0.6f};
    case HumanBone::Head:
      return {0.9f, 0.9f, 1.2f};
    default:
      return {1.2f, 1.2f, 1.0f};
  }
}

// The joints whose limits a strike can reach: the spine, chest and neck bend with every flinch.
// The limbs are held by their muscles well inside their wide limits, so a plain ball joint,
// much cheaper to solve, joins them.
bool LimitsMatter(std::optional<HumanBone> bone) {
  if (!bone) return true;
  return *bone == HumanBone::Spine || *bone == HumanBone::Chest || *bone == HumanBone::Head;
}

// The segments that strike: fists and feet. They meet every segment of the other fighter; the
// other segments of two fighters do not test each other.
bool Strikes(std::optional<HumanBone> bone) {
  if (!bone) return false;
  switch (*bone) {
    case HumanBone::LeftHand:
    case HumanBone::RightHand:
    case HumanBone::LeftFoot:
    case HumanBone::RightFoot:
      return true;
    default:
      return false;
  }
}

// A ball joint for the sequential-impulse solver alone: the Jacobians that the base class
// builds are only read by Bullet's obsolete solver path.
struct BallJoint : btPoint2PointConstraint {
  using btPoint2PointConstraint::btPoint2PointConstraint;
  void buildJacobian() override {}
};

constexpr int kStrikerGroup = 1 << 6;
constexpr int kSegmentGroup = 1 << 7;

bool IsLeg(std::optional<HumanBone> bone) {
  if (!bone) return false;
  switch (*bone) {
    case HumanBone::LeftUpperLeg:
    case HumanBone::RightUpperLeg:
    case HumanBone::LeftLowerLeg:
    case HumanBone::RightLowerLeg:
    case HumanBone::LeftFoot:
    case HumanBone::RightFoot:
      return true;
    default:
      return false;
  }
}

std::optional<HumanBone> KindOf(const Skeleton* skeleton, const Transform* t) {
  if (!skeleton) return std::nullopt;
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (skeleton->Bone(HumanBoneAt(i)) == t) return HumanBoneAt(i);
  return std::nullopt;
}

}  // namespace

struct PhysicalRagdollSolver::Segment {
  int muscle = -1;
  Transform* target = nullptr;
  int parent = -1;
  int children = 0;
  int depth = 0;  // segments above it
  std::optional<HumanBone> bone;
  float strength = 1.0f;
  float mass = 0.0f;
  Vec3 centre{0.0f};  // the middle of its shapes, on the body
  std::unique_ptr<btMultiSphereShape> shape;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btTypedConstraint> joint;
  Placement previous, current;
  Vec3 spin{0.0f};                     // the animation's angular velocity
  Vec3 velocity{0.0f};                 // the animation's velocity
  Quat drawn{1.0f, 0.0f, 0.0f, 0.0f};  // the bone's world rotation as last written
  bool Pinned() const { return parent < 0; }
};

PhysicalRagdollSolver::PhysicalRagdollSolver() = default;

PhysicalRagdollSolver::~PhysicalRagdollSolver() {
  Leave();
  if (engine_) PhysicsWorld::Remove(*engine_, *this);
}

Vec3 PhysicalRagdollSolver::Origin() const { return world_ ? world_->Origin() : Vec3(0.0f); }

float PhysicalRagdollSolver::TotalMass() const {
  float total = 0.0f;
  for (const auto& s : segments_) total += s->mass;
  return total;
}

Vec3 PhysicalRagdollSolver::RootPosition() const {
  if (ragdoll_ && ragdoll_->TargetRoot()) return ragdoll_->TargetRoot()->Position();
  return segments_.empty() ? Vec3(0.0f) : segments_.front()->target->Position();
}

bool PhysicalRagdollSolver::Stale() const {
  size_t n = 0;
  for (const RagdollCharacter::Muscle& m : ragdoll_->Muscles())
    if (m.target) ++n;
  if (n != segments_.size()) return true;
  for (const auto& s : segments_) {
    const RagdollCharacter::Muscle& m = ragdoll_->Muscles()[static_cast<size_t>(s->muscle)];
    if (m.target != s->target || m.strength != s->strength) return true;
  }
  return false;
}

void PhysicalRagdollSolver::Clear() {
  Leave();
  segments_.clear();
  core_ = -1;
  head_ = -1;
}

void PhysicalRagdollSolver::Build() {
  Clear();
  const std::vector<RagdollCharacter::Muscle>& muscles = ragdoll_->Muscles();
  const Skeleton* skeleton =
      ragdoll_->TargetRoot() ? ragdoll_->TargetRoot()->Owner().GetComponent<Skeleton>() : nullptr;
  const MuscleProfile* profile =
      ragdoll_->TargetRoot() ? ragdoll_->TargetRoot()->Owner().GetComponent<MuscleProfile>() : nullptr;
  const float density = profile ? profile->density : 1000.0f;
  for (size_t i = 0; i < muscles.size(); ++i) {
    if (!muscles[i].target) continue;
    auto s = std::make_unique<Segment>();
    s->muscle = static_cast<int>(i);
    s->target = muscles[i].target;
    s->strength = muscles[i].strength;
    s->bone = KindOf(skeleton, s->target);
    segments_.push_back(std::move(s));
  }
  auto indexOf = [&](const Transform* t) {
    for (size_t i = 0; i < segments_.size(); ++i)
      if (segments_[i]->target == t) return static_cast<int>(i);
    return -1;
  };
  // Parents before children, so that joints and write-back walk down the body.
  for (auto& s : segments_)
    for (const Transform* t = s->target->Parent(); t; t = t->Parent())
      if (indexOf(t) >= 0) ++s->depth;
  std::stable_sort(segments_.begin(), segments_.end(),
                   [](const auto& a, const auto& b) { return a->depth < b->depth; });
  for (auto& s : segments_) {
    for (const Transform* t = s->target->Parent(); t && s->parent < 0; t = t->Parent())
      s->parent = indexOf(t);
    if (s->parent >= 0) ++segments_[static_cast<size_t>(s->parent)]->children;
  }

  for (auto& s : segments_) {
    // The segment's own parts: shapes on the bone object's children that are not bones.
    struct Part {
      const Shape* shape;
      Vec3 size;
      float volume;
      const Transform* t;
    };
    std::vector<Part> parts;
    for (const Transform* c : s->target->Children()) {
      if (indexOf(c) >= 0 || !c->Owner().ActiveSelf()) continue;
      if (const Shape* shape = c->Owner().GetComponent<Shape>()) {
        const Vec3 size = shape->size * c->LocalScale();
        parts.push_back({shape, size, Volume(shape->primitive, size), c});
      }
    }
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Part& a, const Part& b) { return a.volume > b.volume; });
    if (parts.size() > kShapesPerSegment) parts.resize(kShapesPerSegment);
    Spheres spheres;
    float volume = 0.0f;
    for (const Part& p : parts) {
      AddPart(spheres, p.shape->primitive, p.size, p.t->LocalPosition(), p.t->LocalRotation());
      s->centre += p.t->LocalPosition() * p.volume;
      volume += p.volume;
    }
    if (parts.empty()) {
      spheres.Add(Vec3(0.0f), 0.05f);
      volume = 4.0f / 3.0f * kPi * 0.05f * 0.05f * 0.05f;
    } else {
      s->centre /= volume;
    }
    s->shape = std::make_unique<btMultiSphereShape>(spheres.centres, spheres.radii, spheres.count);
    s->current = s->previous = RelativeTo(*s->target, Origin());
    const btTransform start(Bt(s->current.rotation), Bt(s->current.position));
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (!s->Pinned()) {
      s->mass = std::max(density * volume, kMinMass);
      s->shape->calculateLocalInertia(s->mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(s->Pinned() ? 0.0f : s->mass, nullptr, s->shape.get(),
                                                  inertia);
    info.m_startWorldTransform = start;
    info.m_friction = 0.6f;
    info.m_restitution = 0.0f;
    s->body = std::make_unique<btRigidBody>(info);
    s->body->setUserPointer(this);
    if (Strikes(s->bone)) s->body->setUserIndex(kStrikerTag);
    s->body->setActivationState(DISABLE_DEACTIVATION);
    s->body->setFlags(0);  // no gyroscopic term: the muscles set the spin every substep
    if (s->Pinned())
      s->body->setCollisionFlags(s->body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  }

  // Joints at each child bone's origin, the twist along the bone (its y axis).
  const btTransform alongBone(btQuaternion(btVector3(0.0f, 0.0f, 1.0f), 0.5f * kPi));
  for (auto& s : segments_) {
    if (s->Pinned()) continue;
    Segment& p = *segments_[static_cast<size_t>(s->parent)];
    Placement rest;
    if (s->target->Parent() == p.target) {
      rest.position = skeleton && s->bone ? skeleton->RestPosition(*s->bone) : s->target->LocalPosition();
      rest.rotation = skeleton && s->bone ? skeleton->RestRotation(*s->bone) : s->target->LocalRotation();
    } else {
      const Placement a = RelativeTo(*p.target, Origin()), b = RelativeTo(*s->target, Origin());
      rest.rotation = glm::inverse(a.rotation) * b.rotation;
      rest.position = glm::inverse(a.rotation) * (b.position - a.position);
    }
    const btTransform inParent = btTransform(Bt(rest.rotation), Bt(rest.position)) * alongBone;
    if (LimitsMatter(s->bone)) {
      auto joint = std::make_unique<btConeTwistConstraint>(*p.body, *s->body, inParent, alongBone);
      const Limits l = LimitsOf(s->bone);
      joint->setLimit(l.swing1, l.swing2, l.twist, 0.9f, 0.3f, 1.0f);
      s->joint = std::move(joint);
    } else {
      s->joint =
          std::make_unique<BallJoint>(*p.body, *s->body, inParent.getOrigin(), btVector3(0.0f, 0.0f, 0.0f));
    }
  }
  head_ = -1;
  for (size_t i = 0; i < segments_.size(); ++i)
    if (segments_[i]->bone == HumanBone::Head) head_ = static_cast<int>(i);
  // The upper body branches from the segment with the most children (the chest).
  int most = 0;
  for (size_t i = 0; i < segments_.size(); ++i)
    if (!segments_[i]->Pinned() && segments_[i]->children > most) {
      most = segments_[i]->children;
      core_ = static_cast<int>(i);
    }
}

void PhysicalRagdollSolver::AddBody(btDiscreteDynamicsWorld& world, Segment& s) {
  if (Strikes(s.bone))
    world.addRigidBody(s.body.get(), kStrikerGroup, kStrikerGroup | kSegmentGroup);
  else
    world.addRigidBody(s.body.get(), kSegmentGroup, kStrikerGroup);
}

void PhysicalRagdollSolver::Join() {
  if (live_ || !world_) return;
  btDiscreteDynamicsWorld& w = world_->Bullet();
  for (auto& s : segments_) AddBody(w, *s);
  for (auto& s : segments_)
    if (s->joint) w.addConstraint(s->joint.get(), true);
  live_ = true;
}

void PhysicalRagdollSolver::Leave() {
  if (!live_ || !world_ || away_) {
    live_ = false;
    away_ = false;
    return;
  }
  btDiscreteDynamicsWorld& w = world_->Bullet();
  for (auto& s : segments_)
    if (s->joint) w.removeConstraint(s->joint.get());
  for (auto& s : segments_) w.removeRigidBody(s->body.get());
  live_ = false;
}

void PhysicalRagdollSolver::Reset(RagdollCharacter& ragdoll) {
  Leave();
  ragdoll_ = &ragdoll;
  engine_ = &ragdoll.GetScene().GetEngine();
  world_ = &PhysicsWorld::Of(*engine_);
  world_->Add(*this);
  if (Stale()) Build();
  fresh_ = true;
  pending_.clear();
  Join();
}

void PhysicalRagdollSolver::Step(RagdollCharacter&, float) {
  // The physics step moves the bodies, after the particles; nothing to do in the animation step.
}

void PhysicalRagdollSolver::Deactivate(RagdollCharacter&) {
  Leave();
  pending_.clear();
  if (engine_) PhysicsWorld::Remove(*engine_, *this);
  world_ = nullptr;
}

void PhysicalRagdollSolver::Strike(RagdollCharacter&, const glm::dvec3& worldPoint, Vec3 impulse) {
  if (live_) pending_.push_back({worldPoint, impulse});
}

void PhysicalRagdollSolver::Place(Segment& s, Vec3 position, Quat rotation) {
  const btTransform t(Bt(rotation), Bt(position));
  s.body->setWorldTransform(t);
  s.body->setInterpolationWorldTransform(t);
  s.body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
  s.body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
  s.body->setInterpolationLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
  s.body->setInterpolationAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
}

bool PhysicalRagdollSolver::Prepare() {
  if (!live_ || !ragdoll_) return false;
  const bool present = !ragdoll_->TargetRoot() || ragdoll_->TargetRoot()->Owner().ActiveInHierarchy();
  if (present == !away_) return present;
  btDiscreteDynamicsWorld& w = world_->Bullet();
  if (!present) {
    for (auto& s : segments_)
      if (s->joint) w.removeConstraint(s->joint.get());
    for (auto& s : segments_) w.removeRigidBody(s->body.get());
  } else {
    for (auto& s : segments_) AddBody(w, *s);
    for (auto& s : segments_)
      if (s->joint) w.addConstraint(s->joint.get(), true);
    fresh_ = true;
  }
  away_ = !present;
  return present;
}

void PhysicalRagdollSolver::TakeTargets(float deltaTime) {
  const Vec3 origin = Origin();
  for (auto& s : segments_) {
    // Parents come first: a bone hanging straight from its parent segment's bone is placed
    // from it, the others down their whole chain.
    const Segment* p = s->Pinned() ? nullptr : segments_[static_cast<size_t>(s->parent)].get();
    const Placement now = p && s->target->Parent() == p->target ? Below(p->current, *s->target)
                                                                : RelativeTo(*s->target, origin);
    s->previous = fresh_ ? now : s->current;
    s->current = now;
    s->spin = s->velocity = Vec3(0.0f);
    if (!fresh_ && deltaTime > 0.0f) {
      s->velocity = (s->current.position - s->previous.position) / deltaTime;
      s->spin = RotationVector(s->current.rotation * glm::inverse(s->previous.rotation)) / deltaTime;
      const float spin = glm::length(s->spin);
      if (spin > kMaxTargetSpin) s->spin *= kMaxTargetSpin / spin;
    }
    if (fresh_) Place(*s, s->current.position, s->current.rotation);
  }
  fresh_ = false;
  for (const Pending& hit : pending_) {
    const Vec3 point(hit.point - glm::dvec3(origin));
    int nearest = -1;
    float best = 0.0f;
    for (size_t i = 0; i < segments_.size(); ++i) {
      const Segment& s = *segments_[i];
      if (s.Pinned()) continue;
      const btTransform& t = s.body->getWorldTransform();
      const float d = glm::length(Fl(t * Bt(s.centre)) - point);
      if (nearest < 0 || d < best) {
        nearest = static_cast<int>(i);
        best = d;
      }
    }
    if (nearest < 0) continue;
    Segment& s = *segments_[static_cast<size_t>(nearest)];
    Vec3 arm = point - Fl(s.body->getWorldTransform().getOrigin());
    if (glm::length(arm) > 0.3f) arm *= 0.3f / glm::length(arm);
    // A low kick sweeps the leg it meets; the whole strike on a light shin would throw the foot
    // up to the hips, so the leg takes at most a sweep's worth and the chest the rest below.
    Vec3 impulse = hit.impulse;
    const float most = kMaxLegSweep * s.mass;
    if (IsLeg(s.bone) && glm::length(impulse) > most) impulse *= most / glm::length(impulse);
    s.body->applyImpulse(Bt(impulse), Bt(arm));
    stagger_ = 1.0f;
    // The chest takes it too; a strike on the chest itself also reaches the head.
    const int second = core_ != nearest ? core_ : head_;
    if (second >= 0 && second != nearest)
      segments_[static_cast<size_t>(second)]->body->applyCentralImpulse(Bt(hit.impulse));
  }
  pending_.clear();
}

void PhysicalRagdollSolver::Drive(float substep, float along) {
  stagger_ = std::max(0.0f, stagger_ - substep / kStaggerTime);
  for (auto& s : segments_) {
    if (s->Pinned()) {
      const Vec3 p = glm::mix(s->previous.position, s->current.position, along);
      const Quat q =
          along < 1.0f ? glm::slerp(s->previous.rotation, s->current.rotation, along) : s->current.rotation;
      // A kinematic body takes its velocity from the change of its transform over the step.
      s->body->setWorldTransform(btTransform(Bt(q), Bt(p)));
      continue;
    }
    // A critically damped spring on the rotation error, with the damping taken implicitly.
    const Quat target =
        along < 1.0f ? glm::slerp(s->previous.rotation, s->current.rotation, along) : s->current.rotation;
    const Quat body = Fl(s->body->getWorldTransform().getRotation());
    const Vec3 error = RotationVector(target * glm::inverse(body));
    const float w = kMuscleFrequency * s->strength * (1.0f - kStaggerWeakening * stagger_);
    const float c = 2.0f * w;
    const Vec3 spin = Fl(s->body->getAngularVelocity());
    const Vec3 next = (spin + substep * (w * w * error + c * s->spin)) / (1.0f + substep * c);
    s->body->setAngularVelocity(Bt(next));
    // The same spring on the place: a body is held at its bone's place, not only turned like it,
    // so the weight of the limbs hanging from it does not slow its return.
    const Vec3 place = glm::mix(s->previous.position, s->current.position, along);
    const Vec3 offset = place - Fl(s->body->getWorldTransform().getOrigin());
    const Vec3 speed = Fl(s->body->getLinearVelocity());
    const Vec3 nextSpeed = (speed + substep * (w * w * offset + c * s->velocity)) / (1.0f + substep * c);
    s->body->setLinearVelocity(Bt(nextSpeed));
  }
}

void PhysicalRagdollSolver::WriteBack() {
  if (!ragdoll_) return;
  const Vec3 origin = Origin();
  std::vector<RagdollCharacter::Muscle>& muscles = ragdoll_->Muscles();
  // The body objects hang from the ragdoll's own object, which nothing here moves: its
  // placement is read once.
  const Transform& holder = ragdoll_->GetTransform();
  const Quat holderTurn = glm::inverse(holder.Rotation());
  const Mat4 holderInverse = holder.WorldToLocal();
  for (auto& s : segments_) {
    RagdollCharacter::Muscle& m = muscles[static_cast<size_t>(s->muscle)];
    const btTransform& t = s->body->getWorldTransform();
    const Vec3 position = s->Pinned() ? s->current.position : Fl(t.getOrigin());
    const Quat rotation = s->Pinned() ? s->current.rotation : Fl(t.getRotation());
    m.animatedPosition = s->current.position;
    m.simulatedPosition = position;
    if (m.body && m.body != s->target) {
      if (m.body->Parent() == &holder) {
        m.body->SetLocalRotation(holderTurn * rotation);
        m.body->SetLocalPosition(Vec3(holderInverse * Vec4(origin + position, 1.0f)));
      } else {
        m.body->SetPositionAndRotation(origin + position, rotation);
      }
    }
    // The drawn bone takes the simulated rotation; its place follows from its parents. A bone
    // hanging straight from its parent segment's bone turns from the rotation just written.
    if (s->Pinned()) {
      s->drawn = s->target->Rotation();
      continue;
    }
    const Segment& p = *segments_[static_cast<size_t>(s->parent)];
    const Transform* parent = s->target->Parent();
    const Quat parentRotation = parent == p.target ? p.drawn
                                : parent           ? parent->Rotation()
                                                   : Quat(1.0f, 0.0f, 0.0f, 0.0f);
    s->target->SetLocalRotation(glm::normalize(glm::inverse(parentRotation) * rotation));
    s->drawn = rotation;
  }
}

void PhysicalRagdollSolver::Shift(Vec3 offset) {
  for (auto& s : segments_) {
    s->previous.position += offset;
    s->current.position += offset;
    btTransform t = s->body->getWorldTransform();
    t.setOrigin(t.getOrigin() + Bt(offset));
    s->body->setWorldTransform(t);
    s->body->setInterpolationWorldTransform(t);
  }
}

}  // namespace fl
